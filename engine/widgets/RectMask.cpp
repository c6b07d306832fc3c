/*
 * Finds the visible area left by masking ancestors, intersecting their world rects on the way up
 * the parent chain.
 */
#include "engine/widgets/RectMask.h"

#include <algorithm>

#include "engine/core/Object.h"

namespace engine {

Rect Intersect(const Rect& a, const Rect& b) {
    float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    float right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    // Rects that do not meet give zero size, never a negative one.
    return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

std::optional<Rect> ClipRectOf(const Object& object) {
    std::optional<Rect> clip;
    // Starts at the parent, so an object's own mask does not clip it.
    for (const Object* o = object.Parent(); o; o = o->Parent()) {
        if (!o->GetComponent<RectMask>()) continue;
        clip = clip ? Intersect(*clip, o->WorldRect()) : o->WorldRect();
    }
    return clip;
}

} // namespace engine
