/*
 * Rounds scaled rectangles to whole pixels and tests or computes what two rectangles share.
 */
#include "render/PixelRect.h"

#include <algorithm>
#include <cmath>

namespace render {

PixelRect ToPixels(const engine::Rect& rect, float scale) {
    // Edges are rounded, not the size: at scale 1.5, x 1 and width 1 give edges 2 and 3, and a
    // neighbour starting at x 2 begins at 3 too.
    int left = static_cast<int>(std::lround(rect.x * scale));
    int top = static_cast<int>(std::lround(rect.y * scale));
    int right = static_cast<int>(std::lround((rect.x + rect.width) * scale));
    int bottom = static_cast<int>(std::lround((rect.y + rect.height) * scale));
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    int right = std::min(a.Right(), b.Right()), bottom = std::min(a.Bottom(), b.Bottom());
    if (right <= left || bottom <= top) return {left, top, 0, 0};
    return {left, top, right - left, bottom - top};
}

bool Overlaps(const engine::Rect& a, const engine::Rect& b) {
    if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0) return false;
    // Strict comparisons, so rectangles that merely touch do not overlap.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace render
