#pragma once
// Where an object sits inside its parent: anchors as fractions of the parent's
// rectangle plus offsets in pixels, a pivot, and the resolved rectangle that
// the layout pass writes.

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};

// A rectangle in screen pixels, y growing downwards.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    Vec2 Center() const { return {x + width / 2, y + height / 2}; }
    bool operator==(const Rect&) const = default;
};

struct RectTransform {
    // Anchors are fractions of the parent's rect, (0,0) top-left, (1,1) bottom-right.
    Vec2 anchorMin{0, 0};
    Vec2 anchorMax{1, 1};
    // Offsets of the top-left and bottom-right corners from their anchors.
    Vec2 offsetMin{0, 0};
    Vec2 offsetMax{0, 0};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 localScale{1, 1};
    // The rect resolved by the last layout pass (screen pixels).
    Rect worldRect;

    void StretchToParent() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        offsetMin = offsetMax = {0, 0};
    }
    // A fixed-size box anchored at one point of the parent (anchor = pivot).
    void SetFixed(Vec2 anchor, Vec2 position, Vec2 size) {
        anchorMin = anchorMax = anchor;
        pivot = anchor;
        offsetMin = {position.x - size.x * anchor.x, position.y - size.y * anchor.y};
        offsetMax = {offsetMin.x + size.x, offsetMin.y + size.y};
    }
    Vec2 SizeDelta() const { return {offsetMax.x - offsetMin.x, offsetMax.y - offsetMin.y}; }

    Rect Resolve(const Rect& parent) const {
        float left = parent.x + parent.width * anchorMin.x + offsetMin.x;
        float top = parent.y + parent.height * anchorMin.y + offsetMin.y;
        float right = parent.x + parent.width * anchorMax.x + offsetMax.x;
        float bottom = parent.y + parent.height * anchorMax.y + offsetMax.y;
        return {left, top, right - left, bottom - top};
    }
};

} // namespace engine
