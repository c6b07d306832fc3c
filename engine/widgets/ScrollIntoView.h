#pragma once
// Bringing an object inside scroll views into view: for the keyboard's focus
// and for the automation driver's clicks.

#include <vector>

namespace engine {

class Object;
class ScrollRect;

// The enabled scroll views whose content holds the object, the innermost first.
std::vector<ScrollRect*> ScrollViewsAround(const Object& object);

// Scrolls each of them, the innermost first, the least distance that shows
// the object with `margin` pixels round it, laying out again after each move;
// true when anything moved.
bool ScrollIntoView(const Object& object, float margin = 0);

} // namespace engine
