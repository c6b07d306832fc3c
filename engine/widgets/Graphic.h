#pragma once
// A drawable widget with a colour. The renderer draws DrawColor(): the colour
// times the tint of the control that uses this graphic (pressed, disabled, ...),
// and multiplies in EffectiveAlpha() of the object (canvas groups).

#include "engine/core/Ref.h"
#include "engine/widgets/Color.h"
#include "engine/widgets/Widget.h"

namespace engine {

class Selectable;

class Graphic : public Widget {
public:
    const Color& GetColor() const { return _color; }
    void SetColor(Color color);
    // Whether the pointer can hit this graphic (and so the controls it belongs
    // to). Read live by every hit test, so a plain field.
    bool RaycastTarget;

    // The control whose state tints this graphic (set by the control).
    void SetTintSource(Selectable* source);
    Color Tint() const;
    Color DrawColor() const { return _color * Tint(); }

protected:
    explicit Graphic(bool raycastTarget) : RaycastTarget(raycastTarget) {}

private:
    Color _color;
    Ref<Selectable> _tintSource;
};

} // namespace engine
