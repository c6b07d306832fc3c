#pragma once
// Clips everything below its object to the object's rect, for drawing and
// for the pointer (scroll view viewports, the drop-down list).

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/RectTransform.h"

namespace engine {

class Object;

class RectMask : public Component {};

// The clip rect that applies to what the object draws: the intersection of the
// rects of every masking object above it; nothing when none clips it.
std::optional<Rect> ClipRectOf(const Object& object);
Rect Intersect(const Rect& a, const Rect& b);

} // namespace engine
