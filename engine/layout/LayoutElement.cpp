/*
 * Stores the overrides in arrays indexed by axis, 0 for width and 1 for height, and marks the
 * object's layout dirty after each change. Values set before the component has an object are
 * simply kept, with nothing to mark.
 */
#include "engine/layout/LayoutElement.h"

#include "engine/core/Object.h"

namespace engine {

void LayoutElement::Dirty() {
    if (GetObject()) GetObject()->MarkLayoutDirty();
}

void LayoutElement::SetIgnoreLayout(bool value) {
    _ignoreLayout = value;
    Dirty();
    // The object joins or leaves its parent's group, which arranges the others anew.
    if (GetObject() && GetObject()->Parent()) GetObject()->Parent()->MarkLayoutDirty();
}

void LayoutElement::SetMinSize(float width, float height) {
    _min[0] = width;
    _min[1] = height;
    Dirty();
}

void LayoutElement::SetPreferredSize(float width, float height) {
    _preferred[0] = width;
    _preferred[1] = height;
    Dirty();
}

void LayoutElement::SetFlexibleSize(float width, float height) {
    _flexible[0] = width;
    _flexible[1] = height;
    Dirty();
}

} // namespace engine
