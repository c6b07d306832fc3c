/*
 * Draws the icons from formulas instead of loading them. A shape is a yes-or-no test on a point of
 * the unit square; shapes are joined or cut out of each other, and Paint samples the result into
 * an RGBA texture. Get is the way in: it draws a name on its first request and keeps the sprite in
 * a map guarded by a mutex. Coordinates are fractions of the picture's side, so a shape does not
 * depend on the pixel size.
 */
#include "app/Layout/CatalogueIcons.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// A shape: whether a point of the unit square (y down) is inside.
using Shape = std::function<bool(float x, float y)>;

struct Point {
    float x, y;
};

Shape Circle(float cx, float cy, float r) {
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

// The corners are rounded by measuring how far the point lies beyond the rectangle shrunk by
// radius on each side. With Box(0.2, 0.44, 0.8, 0.88, 0.04), the point (0.21, 0.45) gives dx = dy
// = 0.03; the squares add up to 0.0018, more than 0.0016, so it falls outside. With radius 0, dx
// and dy are both 0 for a point that passed the first test, and the corners stay square.
Shape Box(float x0, float y0, float x1, float y1, float radius = 0) {
    return [=](float x, float y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        float dx = std::max({x0 + radius - x, 0.0f, x - (x1 - radius)});
        float dy = std::max({y0 + radius - y, 0.0f, y - (y1 - radius)});
        return dx * dx + dy * dy <= radius * radius;
    };
}

// A thick line with round ends.
Shape Stroke(float ax, float ay, float bx, float by, float width) {
    return [=](float x, float y) {
        float vx = bx - ax, vy = by - ay;
        // t is the place on the segment nearest to the point, 0 at the first end and 1 at the
        // second. Clamping it makes points past an end measure to that end, which rounds it. The
        // two ends must differ, as the divisor is the squared length.
        float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
        float dx = x - (ax + t * vx), dy = y - (ay + t * vy);
        return dx * dx + dy * dy <= width * width / 4;
    };
}

// Even-odd test: a ray from the point towards larger x flips the answer at each edge it crosses. j
// trails i and starts at the last corner, so the outline closes without repeating the first one.
// With no corners the loop does not run and no point is inside.
Shape Polygon(std::vector<Point> points) {
    return [points = std::move(points)](float x, float y) {
        bool inside = false;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const auto& a = points[i];
            const auto& b = points[j];
            // The first half holds only when the edge's ends lie on different sides of y, so b.y -
            // a.y is not zero in the division. Using > for both ends counts a corner shared by two
            // edges once.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
        return inside;
    };
}

// Uses the heart curve (X² + Y² - 1)³ - X²Y³ ≤ 0 around the point (0.5, 0.545). Y is flipped
// because the picture's y runs down while the curve's runs up. A smaller scale enlarges X and Y
// and so shrinks the heart.
Shape Heart(float scale) {
    return [=](float x, float y) {
        float X = (x - 0.5f) * 2.55f / scale, Y = (0.545f - y) * 2.55f / scale;
        float a = X * X + Y * Y - 1;
        return a * a * a - X * X * Y * Y * Y <= 0;
    };
}

Shape Union(std::vector<Shape> shapes) {
    return [shapes = std::move(shapes)](float x, float y) {
        for (const auto& s : shapes)
            if (s(x, y)) return true;
        return false;
    };
}

Shape Minus(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return a(x, y) && !b(x, y); };
}

// Ten corners 36 degrees apart, alternating between the outer and the inner radius. The first
// angle is -90 degrees, which points up with y down: for "hot" the tip is at (0.5, 0.54 - 0.44) =
// (0.5, 0.1).
Shape Star(float cx, float cy, float outer, float inner) {
    std::vector<Point> points;
    for (int i = 0; i < 10; ++i) {
        float angle = static_cast<float>(M_PI) * (static_cast<float>(i) / 5.0f - 0.5f);
        float r = i % 2 == 0 ? outer : inner;
        points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return Polygon(std::move(points));
}

// A shape and the one colour it is filled with. The order in the list matters, as later layers
// cover earlier ones.
struct Layer {
    Shape shape;
    std::array<std::uint8_t, 4> rgba;
};

// Draws the layers over a transparent (or coloured) background with 4 x 4
// samples per pixel, so the edges are smooth.
engine::Sprite Paint(const std::string& name, int size, const std::vector<Layer>& layers,
                     std::array<std::uint8_t, 4> background = {255, 255, 255, 0}) {
    auto texture = std::make_shared<engine::Texture>();
    texture->Width = texture->Height = size;
    texture->Name = name;
    texture->Rgba.resize(static_cast<std::size_t>(size * size * 4));
    constexpr int samples = 4;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            // Sums over the 16 samples of a pixel: three colour channels weighted by alpha, then
            // the alpha itself.
            float acc[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    // Samples sit in the middle of their sub-cells: pixel 0 is sampled at 0.125,
                    // 0.375, 0.625 and 0.875 of its width.
                    float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / samples) / static_cast<float>(size);
                    float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / samples) / static_cast<float>(size);
                    auto colour = background;
                    // No early exit: the last layer containing the sample sets its colour
                    // outright, without blending.
                    for (const auto& layer : layers)
                        if (layer.shape(x, y)) colour = layer.rgba;
                    float alpha = colour[3] / 255.0f;
                    for (int c = 0; c < 3; ++c) acc[c] += colour[static_cast<std::size_t>(c)] * alpha;
                    acc[3] += alpha;
                }
            auto* out = &texture->Rgba[static_cast<std::size_t>((py * size + px) * 4)];
            const float n = samples * samples;
            // Dividing by the summed alpha undoes the weighting, so transparent samples thin out
            // an edge without changing its colour. If 4 of 16 samples are white over the clear
            // background, the pixel is 255, 255, 255 with alpha 64. A wholly clear pixel gets
            // white channels, which also avoids dividing by zero.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(acc[3] > 0 ? std::lround(acc[c] / acc[3]) : 255);
            out[3] = static_cast<std::uint8_t>(std::lround(acc[3] / n * 255));
        }
    return texture;
}

constexpr std::array<std::uint8_t, 4> White{255, 255, 255, 255};

// Picks the drawing by exact name and returns an empty sprite when none matches. The helper covers
// the plain white icons on a clear ground; a picture with other colours or another size calls
// Paint itself.
engine::Sprite Draw(const std::string& name) {
    const int size = 96;
    auto white = [&](Shape shape) { return Paint(name, size, {{std::move(shape), White}}); };
    // The roof reaches down to 0.48 and the walls start at 0.44, so no gap shows. The door ends at
    // 0.9, below the walls' 0.88, and so cuts through their lower edge.
    if (name == "home")
        return white(Minus(Union({Polygon({{0.5f, 0.1f}, {0.92f, 0.48f}, {0.08f, 0.48f}}), Box(0.2f, 0.44f, 0.8f, 0.88f, 0.04f)}),
                           Box(0.42f, 0.62f, 0.58f, 0.9f, 0.03f)));
    if (name == "hot") return white(Star(0.5f, 0.54f, 0.44f, 0.19f));
    if (name == "cart")
        return white(Union({Stroke(0.06f, 0.2f, 0.2f, 0.2f, 0.07f), Stroke(0.2f, 0.2f, 0.3f, 0.62f, 0.07f),
                            Polygon({{0.22f, 0.3f}, {0.92f, 0.3f}, {0.82f, 0.62f}, {0.3f, 0.62f}}), Stroke(0.3f, 0.62f, 0.84f, 0.62f, 0.07f),
                            Circle(0.36f, 0.8f, 0.075f), Circle(0.76f, 0.8f, 0.075f)}));
    // Cutting the smaller box out of the larger leaves a frame 0.08 thick (0.18 to 0.26 on the
    // left).
    if (name == "order")
        return white(Union({Minus(Box(0.18f, 0.1f, 0.82f, 0.9f, 0.08f), Box(0.26f, 0.18f, 0.74f, 0.82f, 0.03f)),
                            Stroke(0.35f, 0.36f, 0.65f, 0.36f, 0.06f), Stroke(0.35f, 0.5f, 0.65f, 0.5f, 0.06f),
                            Stroke(0.35f, 0.64f, 0.56f, 0.64f, 0.06f)}));
    if (name == "profile")
        return white(Union({Circle(0.5f, 0.32f, 0.18f), [](float x, float y) {
                                // The upper half of an ellipse, cut flat at 0.92. Its top is at
                                // 0.92 - 0.36 = 0.56, just under the head, which ends at 0.5.
                                float dx = (x - 0.5f) / 0.34f, dy = (y - 0.92f) / 0.36f;
                                return y <= 0.92f && dx * dx + dy * dy <= 1;
                            }}));
    if (name == "menu")
        return white(Union({Stroke(0.16f, 0.28f, 0.84f, 0.28f, 0.09f), Stroke(0.16f, 0.5f, 0.84f, 0.5f, 0.09f),
                            Stroke(0.16f, 0.72f, 0.84f, 0.72f, 0.09f)}));
    if (name == "heart") return white(Heart(1.0f));
    // Adding 0.03 to y moves the inner heart up by 0.03, which sets how the rim's thickness is
    // shared between top and bottom.
    if (name == "heart-outline") return white(Minus(Heart(1.0f), [](float x, float y) { return Heart(0.72f)(x, y + 0.03f); }));
    if (name == "men")
        return white(Polygon({{0.3f, 0.12f}, {0.42f, 0.12f}, {0.5f, 0.2f}, {0.58f, 0.12f}, {0.7f, 0.12f}, {0.93f, 0.32f}, {0.82f, 0.45f},
                              {0.74f, 0.38f}, {0.74f, 0.9f}, {0.26f, 0.9f}, {0.26f, 0.38f}, {0.18f, 0.45f}, {0.07f, 0.32f}}));
    if (name == "women")
        return white(Polygon({{0.38f, 0.1f}, {0.44f, 0.1f}, {0.5f, 0.18f}, {0.56f, 0.1f}, {0.62f, 0.1f}, {0.64f, 0.4f}, {0.88f, 0.9f},
                              {0.12f, 0.9f}, {0.36f, 0.4f}}));
    if (name == "chat")
        return white(Union({Box(0.1f, 0.16f, 0.9f, 0.7f, 0.14f), Polygon({{0.26f, 0.62f}, {0.46f, 0.66f}, {0.24f, 0.88f}})}));
    if (name == "contact")
        return white(Union({Minus(Box(0.1f, 0.22f, 0.9f, 0.78f, 0.06f), Box(0.17f, 0.29f, 0.83f, 0.71f, 0.02f)),
                            Stroke(0.14f, 0.28f, 0.5f, 0.56f, 0.07f), Stroke(0.86f, 0.28f, 0.5f, 0.56f, 0.07f)}));
    // The inner box shares the right edge at 0.6 with the outer one, so the frame stays open where
    // the arrow leaves.
    if (name == "logout")
        return white(Union({Minus(Box(0.12f, 0.12f, 0.6f, 0.88f, 0.06f), Box(0.19f, 0.19f, 0.6f, 0.81f, 0.02f)),
                            Stroke(0.42f, 0.5f, 0.86f, 0.5f, 0.08f), Stroke(0.72f, 0.36f, 0.88f, 0.5f, 0.08f),
                            Stroke(0.72f, 0.64f, 0.88f, 0.5f, 0.08f)}));
    if (name == "bank")
        return white(Union({Polygon({{0.5f, 0.1f}, {0.92f, 0.34f}, {0.08f, 0.34f}}), Box(0.16f, 0.4f, 0.28f, 0.74f),
                            Box(0.44f, 0.4f, 0.56f, 0.74f), Box(0.72f, 0.4f, 0.84f, 0.74f), Box(0.08f, 0.78f, 0.92f, 0.88f, 0.02f)}));
    if (name == "truck")
        return white(Union({Box(0.06f, 0.26f, 0.6f, 0.68f, 0.03f), Polygon({{0.62f, 0.38f}, {0.8f, 0.38f}, {0.94f, 0.54f}, {0.94f, 0.68f},
                                                                         {0.62f, 0.68f}}),
                            Circle(0.24f, 0.74f, 0.09f), Circle(0.76f, 0.74f, 0.09f)}));
    // The opaque background makes this a filled square, unlike the icons on a clear ground.
    if (name == "null")
        return Paint(name, 128,
                     {{Union({Polygon({{0.18f, 0.74f}, {0.4f, 0.44f}, {0.53f, 0.6f}, {0.63f, 0.48f}, {0.82f, 0.74f}}),
                              Circle(0.66f, 0.32f, 0.07f)}),
                       {185, 174, 165, 255}}},
                     {237, 231, 224, 255});
    return nullptr;
}

} // namespace

// The lock is held while drawing too, so two threads asking for a new name at once still draw it
// once and get the same object.
engine::Sprite CatalogueIcons::Get(std::string_view name) {
    static std::mutex lock;
    // std::less<> lets find compare a string_view directly, without building a string for each
    // lookup.
    static std::map<std::string, engine::Sprite, std::less<>> drawn;
    std::lock_guard guard(lock);
    if (auto it = drawn.find(name); it != drawn.end()) return it->second;
    auto sprite = Draw(std::string(name));
    // Unknown names are not stored, so they cannot grow the map; each request for one runs through
    // Draw again.
    if (sprite) drawn.emplace(std::string(name), sprite);
    return sprite;
}

engine::Sprite CatalogueIcons::Placeholder() { return Get("null"); }
