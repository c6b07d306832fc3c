#pragma once
// Base of the controls a person operates: buttons, toggles, inputs, drop-downs,
// sliders. A control is interactable when its own flag is on, it is enabled,
// and no canvas group above it forbids interaction. Its state tints its
// target graphic (by default the graphic on its own object).
//
// Every control takes the keyboard focus: a press gives it (unseen), Tab
// moves it (and shows the focus ring). Enter and Space then Activate it.

#include "engine/core/Ref.h"
#include "engine/input/FocusTarget.h"
#include "engine/input/PointerHandlers.h"
#include "engine/widgets/Color.h"
#include "engine/widgets/Widget.h"

namespace engine {

class Graphic;

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

struct ColorBlock {
    Color Normal{1, 1, 1, 1};
    Color Highlighted{0.96f, 0.96f, 0.96f, 1};
    Color Pressed{0.78f, 0.78f, 0.78f, 1};
    Color Disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public Widget, public PointerPressHandler, public FocusTarget {
public:
    int DescribePriority() const override { return 2; }
    bool IsInteractable() const override;
    bool AcceptsPointer() const override { return IsInteractable(); }

    bool Interactable() const { return _interactable; }
    void SetInteractable(bool value);

    Graphic* TargetGraphic() const { return _targetGraphic.Get(); }
    void SetTargetGraphic(Graphic* graphic);
    const ColorBlock& Colors() const { return _colors; }
    void SetColors(const ColorBlock& colors);

    SelectionState State() const;
    Color CurrentTint() const;
    bool IsPressed() const { return _pressed; }
    bool IsHovered() const { return _hovered; }

    // --- focus ---
    // Whether Tab stops here; off for controls only the pointer needs.
    bool TabStop = true;
    bool IsFocused() const { return _focused; }
    // Takes the focus (unseen, as a click gives it).
    void Focus();
    // Whether the focus ring shows on it now (the focus came from the keyboard,
    // or it is a text input).
    bool ShowsFocus() const;
    // What Enter and Space do while it has the focus; false when nothing.
    virtual bool Activate() { return false; }
    Component* FocusComponent() override { return this; }
    bool CanFocus() const override { return IsInteractable() && IsActive(); }
    bool IsTabStop() const override { return TabStop; }
    void OnFocusGained() override;
    void OnFocusLost(bool submitted) override;
    bool OnKey(Key key, KeyModifiers modifiers) override;

    void Awake() override;
    void OnDisable() override;
    void OnPointerDown(const PointerEvent&) override;
    void OnPointerUp(const PointerEvent&) override;
    void OnPointerEnter() override;
    void OnPointerExit() override;

private:
    bool _interactable = true;
    bool _pressed = false;
    bool _hovered = false;
    bool _focused = false;
    Ref<Graphic> _targetGraphic;
    ColorBlock _colors;
};

} // namespace engine
