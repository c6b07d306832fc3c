#pragma once
// Rectangles in device pixels: how the engine's logical rectangles land on the
// pixel grid, and the intersection of nested clip rectangles.

#include "engine/core/RectTransform.h"

namespace render {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool operator==(const PixelRect&) const = default;
};

// Snaps both edges to the nearest pixel after scaling, so rectangles that
// touch in logical pixels also touch on screen (no seams, no overlaps).
PixelRect ToPixels(const engine::Rect& rect, float scale);
// The common part of two rectangles; empty (zero size) when they do not overlap.
// (Logical rectangles intersect with engine::Intersect of engine/widgets/RectMask.h.)
PixelRect Intersect(const PixelRect& a, const PixelRect& b);
// Whether the two share some area (an empty rectangle overlaps nothing).
bool Overlaps(const engine::Rect& a, const engine::Rect& b);

} // namespace render
