/*
 * Keeps a graphic's own colour apart from its tint, which is asked of the source control each
 * time; without a source, white leaves the colour unchanged.
 */
#include "engine/widgets/Graphic.h"

#include "engine/widgets/Selectable.h"

namespace engine {

void Graphic::SetColor(Color color) {
    if (_color == color) return;
    _color = color;
    Touch();
}

void Graphic::SetTintSource(Selectable* source) {
    _tintSource = source;
    Touch();
}

Color Graphic::Tint() const {
    if (auto* source = _tintSource.Get()) return source->CurrentTint();
    return Color::White();
}

} // namespace engine
