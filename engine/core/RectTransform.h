#pragma once
// Where an object sits inside its parent: anchors as fractions of the parent's
// rectangle plus offsets in pixels, and a pivot. The setters mark the layout of
// their object dirty when a value changes. The layout pass writes the resolved
// rectangle and, on the content of a scroll view, the translation that scrolls it.

namespace engine {

class Object;

struct Vec2 {
    float x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};

// A rectangle in screen pixels, y growing downwards.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    Vec2 Center() const { return {x + width / 2, y + height / 2}; }
    Rect Moved(Vec2 by) const { return {x + by.x, y + by.y, width, height}; }
    bool operator==(const Rect&) const = default;
};

class RectTransform {
public:
    explicit RectTransform(Object* owner = nullptr) : _owner(owner) {}
    RectTransform(const RectTransform&) = delete;
    RectTransform& operator=(const RectTransform&) = delete;

    // Anchors are fractions of the parent's rect, (0,0) top-left, (1,1) bottom-right.
    Vec2 AnchorMin() const { return _anchorMin; }
    Vec2 AnchorMax() const { return _anchorMax; }
    // Offsets of the top-left and bottom-right corners from their anchors.
    Vec2 OffsetMin() const { return _offsetMin; }
    Vec2 OffsetMax() const { return _offsetMax; }
    Vec2 Pivot() const { return _pivot; }
    void SetAnchorMin(Vec2 value) { Change(_anchorMin, value); }
    void SetAnchorMax(Vec2 value) { Change(_anchorMax, value); }
    void SetAnchors(Vec2 min, Vec2 max) {
        SetAnchorMin(min);
        SetAnchorMax(max);
    }
    void SetOffsetMin(Vec2 value) { Change(_offsetMin, value); }
    void SetOffsetMax(Vec2 value) { Change(_offsetMax, value); }
    void SetOffsets(Vec2 min, Vec2 max) {
        SetOffsetMin(min);
        SetOffsetMax(max);
    }
    void SetPivot(Vec2 value) { Change(_pivot, value); }

    void StretchToParent() {
        SetAnchors({0, 0}, {1, 1});
        SetOffsets({0, 0}, {0, 0});
    }
    // A fixed-size box anchored at one point of the parent (anchor = pivot).
    void SetFixed(Vec2 anchor, Vec2 position, Vec2 size) {
        SetAnchors(anchor, anchor);
        SetPivot(anchor);
        Vec2 min{position.x - size.x * anchor.x, position.y - size.y * anchor.y};
        SetOffsets(min, {min.x + size.x, min.y + size.y});
    }
    Vec2 SizeDelta() const { return {_offsetMax.x - _offsetMin.x, _offsetMax.y - _offsetMin.y}; }

    Rect Resolve(const Rect& parent) const {
        float left = parent.x + parent.width * _anchorMin.x + _offsetMin.x;
        float top = parent.y + parent.height * _anchorMin.y + _offsetMin.y;
        float right = parent.x + parent.width * _anchorMax.x + _offsetMax.x;
        float bottom = parent.y + parent.height * _anchorMax.y + _offsetMax.y;
        return {left, top, right - left, bottom - top};
    }

    // The rect the last layout pass resolved, in screen pixels as if no scroll
    // view were scrolled; Object::WorldRect adds the scrolling.
    const Rect& LaidOutRect() const { return _laidOut; }
    // Written by the layout pass (and by the scene for its root).
    void SetLaidOutRect(const Rect& rect) { _laidOut = rect; }
    // How far this object and everything below it is moved from where the
    // layout put it: the scroll of a scroll view, on its content.
    Vec2 Translation() const { return _translation; }
    // Moves the subtree without laying anything out again.
    void SetTranslation(Vec2 value);

private:
    void Change(Vec2& field, Vec2 value) {
        if (field == value) return;
        field = value;
        MarkOwner();
    }
    void MarkOwner();

    Object* _owner;
    Vec2 _anchorMin{0, 0};
    Vec2 _anchorMax{1, 1};
    Vec2 _offsetMin{0, 0};
    Vec2 _offsetMax{0, 0};
    Vec2 _pivot{0.5f, 0.5f};
    Rect _laidOut;
    Vec2 _translation{0, 0};
};

} // namespace engine
