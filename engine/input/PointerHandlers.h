#pragma once
// What the event system calls on components under the pointer. A component
// takes part by deriving from these; the event system looks for the nearest
// handler from the object that was hit up to the root.

#include "engine/core/RectTransform.h"

namespace engine {

struct PointerEvent {
    Vec2 Position;      // where the pointer is now
    Vec2 PressPosition; // where it went down
    Vec2 Delta;         // movement since the last event
};

// Press, release and click (down and up on the same handler without a drag).
class PointerPressHandler {
public:
    virtual ~PointerPressHandler() = default;
    // False: the press reaches nothing (a non-interactable control).
    virtual bool AcceptsPointer() const = 0;
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnPointerEnter() {}
    virtual void OnPointerExit() {}
};

// A drag starts once the pointer has moved a few pixels while down; the press
// handler then gets no click.
class PointerDragHandler {
public:
    virtual ~PointerDragHandler() = default;
    virtual bool AcceptsDrag() const { return true; }
    // True: the drag starts with the press, without waiting for the threshold (sliders).
    virtual bool DragsAtOnce() const { return false; }
    // Whether a drag that set off in this direction is this handler's; when it
    // is not, the next drag handler above gets it (a sideways slideshow inside
    // a list that scrolls up and down).
    virtual bool AcceptsDragDirection(Vec2 /*movement*/) const { return true; }
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnEndDrag(const PointerEvent&) {}
};

// Mouse wheel or two-finger scroll; delta in wheel steps, y > 0 away from the user.
class PointerScrollHandler {
public:
    virtual ~PointerScrollHandler() = default;
    virtual void OnScroll(const PointerEvent&, Vec2 delta) = 0;
};

} // namespace engine
