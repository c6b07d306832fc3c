#pragma once
// Changing an object's size or place through its rect transform, the way a
// person sets them in an editor (the rect's setters mark the layout dirty).

#include "engine/core/Object.h"

namespace engine::layout {

// Gives the object this size with its pivot where it is now. Stretching
// anchors are first collapsed onto the pivot (the parent's last resolved rect
// tells where that is).
void SetSizeKeepingPivot(Object& object, Vec2 size);
// The size of the rect as the anchors and offsets give it in the parent's last resolved rect.
Vec2 ResolvedSize(const Object& object);

} // namespace engine::layout
