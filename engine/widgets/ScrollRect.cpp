/*
 * Keeps a pixel offset per axis and turns it into the content's translation. Dragging, the wheel,
 * keys, gliding and Reveal change the offset through SetScroll, which clamps it to the range found
 * by the last placement and asks for a new one. PlaceContent then measures the range again,
 * settles any waiting normalised position and returns the negated offset. Update samples the drag
 * speed and runs the glide; LateUpdate reports the resulting position once per frame.
 */
#include "engine/widgets/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {

std::string ScrollRect::DescribeValue() const {
    Vec2 p = NormalizedPosition();
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2f,%.2f", static_cast<double>(p.x), static_cast<double>(p.y));
    return buffer;
}

void ScrollRect::SetContent(Object* content) {
    // The old content gets its translation reset, or it would stay shifted by the last scroll.
    if (Object* previous = _content.Get(); previous && previous != content) previous->Rect().SetTranslation({0, 0});
    _content = content;
    if (content) content->MarkLayoutDirty();
}

Object* ScrollRect::Viewport() const {
    if (auto* viewport = _viewport.Get()) return viewport;
    return GetObject();
}

void ScrollRect::SetViewport(Object* viewport) {
    _viewport = viewport;
    if (Object* content = _content.Get()) content->MarkLayoutDirty();
}

void ScrollRect::SetDirections(bool horizontal, bool vertical) {
    _allowed[0] = horizontal;
    _allowed[1] = vertical;
    // Written directly, because SetScroll ignores an axis that is switched off.
    if (!horizontal) _scroll[0] = 0;
    if (!vertical) _scroll[1] = 0;
    ContentMoved();
}

Vec2 ScrollRect::NormalizedPosition() const {
    auto along = [this](int axis) {
        // A position still waiting for layout reads back as it was set. Otherwise an offset of 50
        // in a range of 200 gives 0.25 horizontally and 0.75 vertically; with no range the result
        // is 0 and 1, left and top.
        if (_pending[axis]) return _pendingValue[axis];
        float t = _range[axis] > 0 ? _scroll[axis] / _range[axis] : 0.0f;
        return axis == 1 ? 1 - t : t;
    };
    return {along(0), along(1)};
}

void ScrollRect::SetNormalizedPosition(Vec2 position) {
    SetHorizontalNormalizedPosition(position.x);
    SetVerticalNormalizedPosition(position.y);
}

void ScrollRect::SetHorizontalNormalizedPosition(float x) {
    _pending[0] = true;
    _pendingValue[0] = std::clamp(x, 0.0f, 1.0f);
    _velocity[0] = 0;
    ContentMoved();
}

void ScrollRect::SetVerticalNormalizedPosition(float y) {
    _pending[1] = true;
    _pendingValue[1] = std::clamp(y, 0.0f, 1.0f);
    _velocity[1] = 0;
    ContentMoved();
}

void ScrollRect::StopMovement() { _velocity[0] = _velocity[1] = 0; }

void ScrollRect::SetScroll(int axis, float value) {
    if (!_allowed[axis]) return;
    // A direct move replaces a waiting normalised position, which PlaceContent would otherwise
    // apply over it.
    _pending[axis] = false;
    value = std::clamp(value, 0.0f, _range[axis]);
    // Pushing against an end leaves here, so it neither shows the scrollbar nor asks for a
    // placement.
    if (value == _scroll[axis]) return;
    _scroll[axis] = value;
    if (GetObject()) _movedAt = GetScene().UnscaledTime();
    ContentMoved();
}

float ScrollRect::ScrollbarAlpha() const {
    if (_movedAt < 0 || !GetObject()) return 0;
    if (_dragging) return 1;
    const double since = GetScene().UnscaledTime() - _movedAt;
    if (since <= ScrollbarHoldSeconds) return 1;
    // With a hold of 0.6 and a fade of 0.3 seconds, 0.75 seconds after the last move gives 1 -
    // 0.15 / 0.3 = 0.5.
    return static_cast<float>(std::max(0.0, 1 - (since - ScrollbarHoldSeconds) / ScrollbarFadeSeconds));
}

void ScrollRect::ContentMoved() {
    if (Object* content = _content.Get(); content && GetObject()) GetScene().RecordContentMoved(*content);
}

// --- keyboard --------------------------------------------------------------------------

void ScrollRect::ScrollPages(float pages) {
    int axis = _allowed[1] ? 1 : 0;
    Rect view = ViewportWorldRect();
    // A page keeps a little of the last one in view.
    float page = std::max(0.0f, (axis == 1 ? view.height : view.width) - ScrollSensitivity);
    StopMovement();
    // A view 600 high with a sensitivity of 40 moves 560 pixels per page; negative pages go back.
    SetScroll(axis, _scroll[axis] + pages * page);
}

void ScrollRect::ScrollToEnd(bool end) {
    int axis = _allowed[1] ? 1 : 0;
    StopMovement();
    SetScroll(axis, end ? _range[axis] : 0);
}

// --- pointer ---------------------------------------------------------------------------

bool ScrollRect::AcceptsDrag() const { return IsEnabled() && _content; }

bool ScrollRect::AcceptsDragDirection(Vec2 movement) const {
    if (_allowed[0] && _allowed[1]) return true;
    // A movement of equal length both ways counts as vertical.
    bool sideways = std::abs(movement.x) > std::abs(movement.y);
    return sideways ? _allowed[0] : _allowed[1];
}

void ScrollRect::OnBeginDrag(const PointerEvent&) {
    _dragging = true;
    StopMovement();
    // OnDrag measures from the offset at the start, and the first speed sample needs a previous
    // offset that matches the current one.
    for (int axis = 0; axis < 2; ++axis) _dragStart[axis] = _previous[axis] = _scroll[axis];
}

void ScrollRect::OnDrag(const PointerEvent& e) {
    // The content follows the pointer: from an offset of 100, dragging 30 to the right gives 70.
    // Using the whole distance since the press keeps clamped moves from adding up to a drift.
    SetScroll(0, _dragStart[0] - (e.Position.x - e.PressPosition.x));
    SetScroll(1, _dragStart[1] - (e.Position.y - e.PressPosition.y));
}

void ScrollRect::OnEndDrag(const PointerEvent&) {
    _dragging = false;
    if (!Inertia) StopMovement();
}

void ScrollRect::OnScroll(const PointerEvent&, Vec2 delta) {
    if (_allowed[1]) SetScroll(1, _scroll[1] - delta.y * ScrollSensitivity);
    // A plain wheel scrolls a view that only moves sideways.
    float sideways = _allowed[1] ? delta.x : (delta.x != 0 ? delta.x : -delta.y);
    if (_allowed[0]) SetScroll(0, _scroll[0] + sideways * ScrollSensitivity);
}

void ScrollRect::Update() {
    // The scrollbar fading out is a change on the screen: draw until it is
    // gone. Only a vertical view has one (a paged strip sliding on asks for
    // no frames after its slide).
    if (_allowed[1] && _range[1] > 0 && _movedAt >= 0 &&
        GetScene().UnscaledTime() - _movedAt <= ScrollbarHoldSeconds + ScrollbarFadeSeconds + 0.05)
        GetScene().Touch();
    float dt = static_cast<float>(GetScene().DeltaTime());
    // Without elapsed time there is no speed to compute, and the division below would fail.
    if (dt <= 0) return;
    for (int axis = 0; axis < 2; ++axis) {
        if (_dragging) {
            // The speed of the drag, smoothed over the last frames, carries on after release.
            float speed = (_scroll[axis] - _previous[axis]) / dt;
            // At 0.016 seconds a frame takes over 16% of the difference, so a speed of 1000 lifts
            // a velocity of 0 to 160. The cap keeps frames longer than 0.1 seconds from
            // overshooting.
            _velocity[axis] += (speed - _velocity[axis]) * std::min(dt * 10, 1.0f);
            _previous[axis] = _scroll[axis];
            continue;
        }
        if (_velocity[axis] == 0) continue;
        float before = _scroll[axis];
        SetScroll(axis, _scroll[axis] + _velocity[axis] * dt);
        // The power makes the slowdown independent of the frame rate: at the default rate 13.5% of
        // the speed is left after one second, however many frames it took.
        _velocity[axis] *= std::pow(DecelerationRate, dt);
        // An unchanged offset means the glide hit an end or the axis is switched off; below one
        // pixel per second it counts as at rest.
        bool stopped = _scroll[axis] == before || std::abs(_velocity[axis]) < 1;
        if (stopped) _velocity[axis] = 0;
    }
}

void ScrollRect::LateUpdate() {
    Vec2 now = NormalizedPosition();
    if (now == _notified) return;
    // The initial -1 lies outside the normalised range, so the first frame only records the
    // position and listeners hear of later changes.
    bool first = _notified.x < 0;
    _notified = now;
    if (!first) OnValueChanged.Invoke(now);
}

// --- layout ----------------------------------------------------------------------------

Rect ScrollRect::ViewportWorldRect() const {
    Object* viewport = Viewport();
    if (!viewport) return {};
    // A view that scrolls itself is moved by its own scroll: its viewport stays where the parent puts it.
    Object* still = viewport == _content.Get() ? viewport->Parent() : viewport;
    Rect view = viewport == _content.Get() ? _view : viewport->Rect().LaidOutRect();
    return still ? view.Moved(still->WorldTranslation()) : view;
}

bool ScrollRect::Reveal(const Rect& target) {
    Rect view = ViewportWorldRect();
    bool moved = false;
    for (int axis = 0; axis < 2; ++axis) {
        if (!_allowed[axis]) continue;
        float start = axis == 0 ? target.x : target.y, size = axis == 0 ? target.width : target.height;
        float viewStart = axis == 0 ? view.x : view.y, viewSize = axis == 0 ? view.width : view.height;
        float shift = 0;
        // A target larger than the view is aligned at its start. A smaller one moves just far
        // enough: in a view from 0 to 100, a target from 130 to 150 shifts by 50.
        if (size > viewSize || start < viewStart) shift = start - viewStart;
        else if (start + size > viewStart + viewSize) shift = start + size - (viewStart + viewSize);
        if (shift == 0) continue;
        float before = _scroll[axis];
        _velocity[axis] = 0;
        SetScroll(axis, _scroll[axis] + shift);
        // Compares the real offset, because clamping may have swallowed the shift.
        moved = moved || _scroll[axis] != before;
    }
    return moved;
}

// Returns the content's translation along the axis, and may enlarge size for a view that scrolls
// itself. The range must be set before a waiting position is resolved, since that position is a
// fraction of it.
float ScrollRect::PlaceContent(int axis, float&, float& size, const Rect& viewport) {
    float viewSize = axis == 0 ? viewport.width : viewport.height;
    (axis == 0 ? _view.x : _view.y) = axis == 0 ? viewport.x : viewport.y;
    (axis == 0 ? _view.width : _view.height) = viewSize;
    // Scrolling itself, the view fills its place at least.
    if (_content.Get() == GetObject()) size = std::max(size, viewSize);
    _range[axis] = std::max(0.0f, size - viewSize);
    if (!_allowed[axis]) return 0;
    if (_pending[axis]) {
        float t = _pendingValue[axis];
        // Vertically 0 is the bottom: content 500 high in a view of 200 has a range of 300, so 0
        // gives an offset of 300.
        _scroll[axis] = (axis == 1 ? 1 - t : t) * _range[axis];
        _pending[axis] = false;
    }
    // Content that shrank or a viewport that grew may have left the offset beyond the new range.
    _scroll[axis] = std::clamp(_scroll[axis], 0.0f, _range[axis]);
    return -_scroll[axis];
}

} // namespace engine
