/*
 * Checks the step from logical rects to whole pixels, and the two rect tests that clipping rests
 * on. ToPixels must keep shared edges shared at any of the scales tried, Intersect must give the
 * same area in either order, and Overlaps must ask for real area and not mere contact.
 */
#include <gtest/gtest.h>

#include "render/PixelRect.h"

namespace render {
namespace {

TEST(PixelRect, NeighboursStayTouchingAtAnyScale) {
    // Two rects that share an edge in logical pixels share it on screen too.
    for (float scale : {1.0f, 1.25f, 1.5f, 2.0f, 3.0f}) {
        // Both rects meet at 43.7. Rounding position and width separately would break this: at
        // scale 1, 10 + 33 ends at 43 while the neighbour starts at 44, leaving a gap.
        engine::Rect left{10.3f, 5.0f, 33.4f, 20}, right{43.7f, 5.0f, 12.1f, 20};
        PixelRect a = ToPixels(left, scale), b = ToPixels(right, scale);
        EXPECT_EQ(a.Right(), b.x) << "scale " << scale;
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.height, b.height);
    }
    EXPECT_EQ(ToPixels({0, 0, 390, 844}, 2), (PixelRect{0, 0, 780, 1688}));
    EXPECT_TRUE(ToPixels({5, 5, -3, 4}, 1).Empty());
}

TEST(PixelRect, IntersectionOfNestedClips) {
    struct Case {
        PixelRect a, b, expected;
    };
    const Case cases[] = {
        {{0, 0, 100, 100}, {10, 20, 30, 40}, {10, 20, 30, 40}},  // inside
        {{0, 0, 100, 100}, {80, 90, 50, 50}, {80, 90, 20, 10}},  // overhanging a corner
        {{0, 0, 100, 100}, {-20, 30, 300, 10}, {0, 30, 100, 10}}, // wider on both sides
        {{0, 0, 100, 100}, {100, 0, 10, 10}, {100, 0, 0, 0}},    // touching only: empty
        {{0, 0, 100, 100}, {200, 200, 10, 10}, {200, 200, 0, 0}}, // apart: empty
    };
    for (const auto& c : cases) {
        PixelRect got = Intersect(c.a, c.b);
        // For an empty result only the emptiness is compared, since its position carries no
        // meaning.
        EXPECT_EQ(got.Empty(), c.expected.Empty());
        if (!c.expected.Empty()) {
            EXPECT_EQ(got, c.expected);
            EXPECT_EQ(Intersect(c.b, c.a), c.expected); // either order
        }
    }
}

TEST(PixelRect, OverlapsNeedsSharedArea) {
    engine::Rect clip{0, 0, 100, 50};
    EXPECT_TRUE(Overlaps(clip, {99, 49, 10, 10}));
    EXPECT_FALSE(Overlaps(clip, {100, 0, 10, 10}));
    EXPECT_FALSE(Overlaps(clip, {0, -10, 100, 10}));
    // A rect without width covers nothing, even in the middle of the clip.
    EXPECT_FALSE(Overlaps(clip, {10, 10, 0, 10}));
}

} // namespace
} // namespace render
