#pragma once
// Where the keyboard focus can go: the Tab stops of the screen on top, in
// reading order, and the neighbours of a tile in its grid.
//
// A Tab stop is an active control that can take the focus and that the
// pointer could reach: not below a canvas group that lets raycasts through,
// not covered by something drawn above it that fills the whole screen (the
// background of the screen on top, a dialog's shade, the busy cover) nor by
// anything else where it shows (nothing else is hit at its middle), not
// outside the screen or clipped away, unless a scroll view above it can
// bring it into view. A control that fills the whole screen is a backdrop,
// never a stop.
//
// Of a paged view (a slideshow) only the page shown holds stops.
//
// Reading order: the stops under each object are kept together; such groups
// go from top to bottom by where they start, and groups in one row (starting
// within half the lower one's height of each other) from left to right; a
// group holding a scroll view counts where the view shows, not where its
// content reaches. A control comes before the controls inside it.

#include <vector>

#include "engine/input/Keys.h"

namespace engine {

class FocusTarget;
class Object;
class Scene;

std::vector<FocusTarget*> TabStops(Scene& scene);

// Whether nothing else lies over the object now, where the pointer would
// press it: the middle of what shows of it, or for one scrolled out of view,
// its scroll view.
bool PointerReaches(Scene& scene, const Object& object);

// The stop of the same grid (the nearest layout grid above `from`) next to it
// in the direction of an arrow key; nothing when `from` is in no grid or has
// no neighbour that way.
FocusTarget* GridNeighbour(Scene& scene, FocusTarget& from, Key arrow);

// For Left and Right on a page of a paged view: turns to the previous or next
// page (round at the ends) and gives its first stop; nothing when `from` is on
// no page of a view with several.
FocusTarget* PageNeighbour(Scene& scene, FocusTarget& from, Key arrow);

} // namespace engine
