/*
 * Paints a badge pixel by pixel. The distance to the rounded outline decides a pixel's alpha, and
 * the icon, sampled over a square in the middle, decides how far its colour moves towards white.
 * Only the icon's alpha is read, so its own colours have no effect.
 */
#include "app/Layout/CheckoutBadges.h"

#include <algorithm>
#include <cmath>

namespace CheckoutBadges {
namespace {

constexpr int kWidth = 96, kHeight = 40, kIconSide = 28;
constexpr float kRadius = 10;

// The icon's alpha at a point of the badge's icon square (bilinear).
float IconCoverage(const engine::Texture& icon, float u, float v) {
    // A texture with no size, or with fewer bytes than its size calls for, counts as blank, so the
    // reads below stay inside the buffer.
    if (icon.Width <= 0 || icon.Height <= 0 || icon.Rgba.size() < static_cast<std::size_t>(icon.Width * icon.Height * 4)) return 0;
    // Pixel centres lie at halves, hence the 0.5. For an icon 96 wide, u = 0.5 gives 47.5, an
    // equal mix of pixels 47 and 48. Clamping repeats the border pixels at the edges.
    const float x = std::clamp(u * icon.Width - 0.5f, 0.0f, icon.Width - 1.0f);
    const float y = std::clamp(v * icon.Height - 0.5f, 0.0f, icon.Height - 1.0f);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, icon.Width - 1), y1 = std::min(y0 + 1, icon.Height - 1);
    auto alpha = [&](int px, int py) { return icon.Rgba[static_cast<std::size_t>((py * icon.Width + px) * 4 + 3)] / 255.0f; };
    const float fx = x - x0, fy = y - y0;
    return (alpha(x0, y0) * (1 - fx) + alpha(x1, y0) * fx) * (1 - fy) + (alpha(x0, y1) * (1 - fx) + alpha(x1, y1) * fx) * fy;
}

} // namespace

engine::Sprite Badge(engine::Color color, const engine::Sprite& icon) {
    auto texture = std::make_shared<engine::Texture>();
    texture->Width = kWidth;
    texture->Height = kHeight;
    texture->Name = "badge";
    texture->Rgba.resize(static_cast<std::size_t>(kWidth * kHeight * 4));
    auto channel = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    // Centres the icon: (96 - 28) / 2 = 34 from the left and (40 - 28) / 2 = 6 from the top.
    const float iconLeft = (kWidth - kIconSide) / 2.0f, iconTop = (kHeight - kIconSide) / 2.0f;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Distance outside the rounded rectangle, for a soft edge.
            const float cx = std::clamp(x + 0.5f, kRadius, kWidth - kRadius);
            const float cy = std::clamp(y + 0.5f, kRadius, kHeight - kRadius);
            // Negative inside the outline. The corner pixel (0, 0) is about 13.4 from the arc's
            // centre (10, 10), so d is 3.4 and the coverage 0. Halfway down the left edge d is
            // -0.5 and the coverage 1.
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - kRadius;
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            float white = 0;
            const float u = (x + 0.5f - iconLeft) / kIconSide, v = (y + 0.5f - iconTop) / kIconSide;
            if (icon && u >= 0 && u < 1 && v >= 0 && v < 1) white = IconCoverage(*icon, u, v);
            auto* out = &texture->Rgba[static_cast<std::size_t>((y * kWidth + x) * 4)];
            out[0] = channel(color.r + (1 - color.r) * white);
            out[1] = channel(color.g + (1 - color.g) * white);
            out[2] = channel(color.b + (1 - color.b) * white);
            out[3] = channel(color.a * coverage);
        }
    return texture;
}

} // namespace CheckoutBadges
