#pragma once
// A scroll view: its content (usually sized by a content size fitter) moves
// inside the viewport (by default the scroll view's own object; give it a
// RectMask to clip). Dragging moves the content with the pointer and lets it
// glide on afterwards, slowing down (DecelerationRate per second); the wheel
// moves it by ScrollSensitivity pixels a step. The content never leaves the
// viewport's edges. The content rests with its top-left at the viewport's.
// A scroll view may scroll itself (its content is its own object): it then
// shows its children in the rect its anchors give it, grows to at least that
// rect and as far as its content size fitter asks, and moves inside it; the
// tree of a screen keeps its shape when the screen becomes scrollable.
//
// Normalised position: horizontally 0 = left end, 1 = right end; vertically
// 1 = top, 0 = bottom. Setting it takes effect in the next layout pass, once
// the content's size is known ("scroll to the bottom after rows were added").

#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"
#include "engine/input/PointerHandlers.h"
#include "engine/layout/ContentPlacer.h"
#include "engine/widgets/Widget.h"

namespace engine {

class ScrollRect : public Widget, public PointerDragHandler, public PointerScrollHandler, public ContentPlacer {
public:
    const char* Kind() const override { return "ScrollRect"; }
    std::string DescribeValue() const override;
    int DescribePriority() const override { return 1; }

    Object* Content() const { return _content.Get(); }
    void SetContent(Object* content);
    Object* Viewport() const;
    void SetViewport(Object* viewport);
    bool Horizontal() const { return _allowed[0]; }
    bool Vertical() const { return _allowed[1]; }
    void SetDirections(bool horizontal, bool vertical);

    bool Inertia = true;
    float DecelerationRate = 0.135f;
    float ScrollSensitivity = 40;

    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 position);
    float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float x);
    void SetVerticalNormalizedPosition(float y);
    // How far the content is moved from its resting place, in pixels (left/up).
    Vec2 ScrollOffset() const { return {_scroll[0], _scroll[1]}; }
    // How far it can move (content size minus viewport size, never negative).
    Vec2 ScrollRange() const { return {_range[0], _range[1]}; }
    Vec2 Velocity() const { return {_velocity[0], _velocity[1]}; }
    void StopMovement();
    bool IsDragging() const { return _dragging; }
    // How opaque the thin scrollbar is drawn: 1 while the content moves and
    // ScrollbarHoldSeconds after, then fading out over ScrollbarFadeSeconds;
    // 0 before the first move.
    float ScrollbarAlpha() const;
    static constexpr double ScrollbarHoldSeconds = 0.6;
    static constexpr double ScrollbarFadeSeconds = 0.3;
    // The viewport's rect on the screen as the last layout pass placed it.
    Rect ViewportWorldRect() const;
    // Scrolls the least distance that brings the screen rect (a part of the
    // content) inside the viewport; true when anything had to move. Takes
    // effect in the next layout pass.
    virtual bool Reveal(const Rect& worldRect);

    ListenerList<Vec2> OnValueChanged;

    // --- keyboard ---
    // Page Up / Page Down (pages < 0 towards the top or left) and Home / End,
    // along the axis it scrolls (vertical first).
    virtual void ScrollPages(float pages);
    virtual void ScrollToEnd(bool end);

    // --- events ---
    bool AcceptsDrag() const override;
    bool AcceptsDragDirection(Vec2 movement) const override;
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;
    void OnScroll(const PointerEvent& e, Vec2 delta) override;
    void Update() override;
    void LateUpdate() override;

    // --- layout ---
    Object* PlacedContent() const override { return _content.Get(); }
    Object* PlacementViewport() const override { return Viewport(); }
    float PlaceContent(int axis, float& start, float& size, const Rect& viewport) override;

protected:
    void SetScroll(int axis, float value);
    // Asks the next layout pass to place the content's translation again.
    void ContentMoved();
    float _scroll[2] = {0, 0};
    float _range[2] = {0, 0};
    Rect _view; // the viewport as the last placement saw it, as laid out
    float _velocity[2] = {0, 0};
    bool _dragging = false;
    double _movedAt = -1; // unscaled time of the last move of the content

private:
    Ref<Object> _content, _viewport;
    bool _allowed[2] = {false, true};
    bool _pending[2] = {false, false};
    float _pendingValue[2] = {0, 0};
    float _dragStart[2] = {0, 0};
    float _previous[2] = {0, 0};
    Vec2 _notified{-1, -1};
};

} // namespace engine
