/*
 * Caps a rect's start and size on one axis; the setters mark the layout dirty so a new limit takes
 * effect.
 */
#include "engine/layout/SizeLimit.h"

#include "engine/core/Object.h"

namespace engine {

void SizeLimit::Dirty() {
    if (GetObject()) GetObject()->MarkLayoutDirty();
}

void SizeLimit::SetMaxSize(float width, float height) {
    _max[0] = width;
    _max[1] = height;
    Dirty();
}

void SizeLimit::SetAlignment(Vec2 alignment) {
    _alignment = alignment;
    Dirty();
}

void SizeLimit::Apply(int axis, float& start, float& size) const {
    float max = _max[axis];
    if (max < 0 || size <= max) return;
    // Size 1000, max 600, alignment 0.5: start moves by 200.
    start += (size - max) * (axis == 0 ? _alignment.x : _alignment.y);
    size = max;
}

} // namespace engine
