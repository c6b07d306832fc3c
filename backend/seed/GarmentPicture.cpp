/*
 * Draws a garment as flat cloth cut out by a polygon and returns it as a JPEG. The chosen outline
 * is turned into a per-pixel coverage mask twice, once in place and once shifted for the shadow.
 * Separately, a full canvas of cloth is coloured from the pattern, with the seams painted over it.
 * The last pass blends cloth, shadow and background through the two masks. No state is kept
 * between calls, and outlines and details share one set of canvas coordinates.
 */
#include "backend/seed/GarmentPicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "backend/common/Jpeg.h"

namespace backend::seed {
namespace {

struct Point {
    float x, y;
};
using Polygon = std::vector<Point>;

// Outlines on a 256 x 256 canvas, clockwise from the left of the neck.
Polygon Outline(GarmentShape shape) {
    switch (shape) {
    case GarmentShape::TShirt:
        return {{96, 40}, {112, 54}, {144, 54}, {160, 40}, {208, 62}, {234, 110}, {198, 128}, {188, 108},
                {190, 226}, {66, 226}, {68, 108}, {58, 128}, {22, 110}, {48, 62}};
    case GarmentShape::Shirt:
    case GarmentShape::Jacket:
        return {{98, 34}, {128, 62}, {158, 34}, {204, 54}, {230, 202}, {202, 208}, {186, 110}, {188, 230},
                {68, 230}, {70, 110}, {54, 208}, {26, 202}, {52, 54}};
    case GarmentShape::Dress:
        return {{102, 26}, {114, 42}, {142, 42}, {154, 26}, {170, 34}, {164, 92}, {156, 112}, {214, 232},
                {42, 232}, {100, 112}, {92, 92}, {86, 34}};
    case GarmentShape::Skirt:
        return {{82, 54}, {174, 54}, {178, 76}, {218, 218}, {38, 218}, {78, 76}};
    case GarmentShape::Trousers:
        return {{74, 28}, {182, 28}, {198, 230}, {144, 230}, {128, 98}, {112, 230}, {58, 230}};
    case GarmentShape::Shorts:
        return {{72, 62}, {184, 62}, {206, 178}, {140, 186}, {128, 122}, {116, 186}, {50, 178}};
    }
    // A value outside the enum gives an empty polygon, which covers no pixel, so only the
    // background is drawn.
    return {};
}

// Where the outline crosses the horizontal line at y, left to right.
std::vector<float> Crossings(const Polygon& polygon, float y) {
    std::vector<float> xs;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        // The strict test on one side and not the other counts a corner shared by two edges
        // consistently, so crossings come in pairs. It also skips horizontal edges, which would
        // divide by zero. For the edge from (48, 62) to (22, 110), y = 86 is halfway and gives x =
        // 35.
        if ((a.y > y) != (b.y > y)) xs.push_back((b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x);
    }
    // Edges are visited in outline order, but Coverage pairs neighbours as entry and exit, so they
    // must be sorted.
    std::sort(xs.begin(), xs.end());
    return xs;
}

// The share of each pixel the outline covers (2 x 2 samples per pixel), with
// the outline moved by (dx, dy). Each pair of crossings fills the samples
// between them.
std::vector<float> Coverage(const Polygon& polygon, float dx, float dy) {
    std::vector<float> coverage(kPictureSize * kPictureSize, 0.0f);
    const int samples = kPictureSize * 2; // sample k of a row sits at x = k / 2 + 0.25
    for (int y = 0; y < kPictureSize; ++y) {
        for (float sy : {0.25f, 0.75f}) {
            // Moving the outline down by dy is the same as sampling the unmoved one dy higher.
            std::vector<float> crossings = Crossings(polygon, y + sy - dy);
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                // Rounding up both ends takes samples from the first crossing up to, but not
                // including, the second. Crossings at 10 and 12 give samples 20 to 23, which are
                // pixels 10 and 11; both sample rows together bring each to 1.0. The limits keep a
                // shifted outline within its own row.
                int first = std::max(0, static_cast<int>(std::ceil((crossings[i] + dx - 0.25f) * 2)));
                int last = std::min(samples, static_cast<int>(std::ceil((crossings[i + 1] + dx - 0.25f) * 2)));
                for (int k = first; k < last; ++k) coverage[y * kPictureSize + k / 2] += 0.25f;
            }
        }
    }
    return coverage;
}

float DistanceToSegment(float x, float y, Point a, Point b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float length = dx * dx + dy * dy;
    // length is the squared length, so no root is needed here. A segment of zero length is treated
    // as the point a.
    float t = length == 0 ? 0 : std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length, 0.0f, 1.0f);
    float px = a.x + t * dx - x, py = a.y + t * dy - y;
    return std::sqrt(px * px + py * py);
}

Rgb Shade(Rgb colour, float factor) {
    auto channel = [factor](std::uint8_t value) {
        // The clamp comes before the narrowing cast: 250 * 1.2 stops at 255. Fractions are cut
        // off.
        return static_cast<std::uint8_t>(std::clamp(value * factor, 0.0f, 255.0f));
    };
    return {channel(colour.r), channel(colour.g), channel(colour.b)};
}

// A darker or lighter variant that stays visible on very dark and very light cloth.
Rgb Accent(Rgb colour) {
    // The weights add up to ten, so the result stays within 0 to 255, with green counting most.
    int brightness = (colour.r * 3 + colour.g * 6 + colour.b) / 10;
    return brightness < 70 ? Shade({static_cast<std::uint8_t>(colour.r + 40), static_cast<std::uint8_t>(colour.g + 40),
                                    static_cast<std::uint8_t>(colour.b + 40)},
                                   1.2f)
                           : Shade(colour, 0.72f);
}

Rgb FabricAt(Rgb colour, FabricPattern pattern, int x, int y) {
    switch (pattern) {
    case FabricPattern::Plain: return colour;
    case FabricPattern::Checks: {
        bool band = (x / 14) % 2 == 0;
        bool row = (y / 14) % 2 == 0;
        return band && row ? Shade(colour, 0.6f) : (band || row ? Shade(colour, 0.8f) : colour);
    }
    case FabricPattern::Stripes: return (x / 6) % 3 == 0 ? Accent(colour) : colour;
    case FabricPattern::Dots: {
        // Dots sit in 18-pixel tiles, and every second column is shifted by 9 to stagger them.
        // Column 0 has a dot centred at (9, 9), column 1 at (27, 0) and (27, 18).
        int cx = x % 18 - 9, cy = (y + (x / 18 % 2) * 9) % 18 - 9;
        return cx * cx + cy * cy < 12 ? Accent(colour) : colour;
    }
    }
    return colour;
}

// Seams, collars, buttons and zips drawn over the cloth.
struct Detail {
    Point a, b;
    // Reach to each side of the segment, so 3 draws a line about 6 pixels thick.
    float width;
};

std::vector<Detail> Details(GarmentShape shape) {
    switch (shape) {
    case GarmentShape::TShirt: return {{{112, 54}, {144, 54}, 3}, {{68, 200}, {190, 200}, 1.5f}};
    case GarmentShape::Shirt:
        // The one-unit segments are buttons: with a width of 4 they come out nearly round.
        return {{{98, 34}, {118, 74}, 3}, {{158, 34}, {138, 74}, 3}, {{128, 62}, {128, 230}, 1.5f},
                {{128, 92}, {128, 93}, 4}, {{128, 126}, {128, 127}, 4}, {{128, 160}, {128, 161}, 4},
                {{128, 194}, {128, 195}, 4}};
    case GarmentShape::Jacket:
        return {{{98, 34}, {128, 62}, 4}, {{158, 34}, {128, 62}, 4}, {{128, 62}, {128, 230}, 3},
                {{84, 150}, {110, 150}, 2}, {{146, 150}, {172, 150}, 2}};
    case GarmentShape::Dress: return {{{100, 112}, {156, 112}, 3}};
    case GarmentShape::Skirt: return {{{80, 70}, {176, 70}, 3}};
    case GarmentShape::Trousers: return {{{74, 44}, {182, 44}, 3}, {{128, 44}, {128, 98}, 1.5f}};
    case GarmentShape::Shorts: return {{{72, 78}, {184, 78}, 3}, {{128, 78}, {128, 122}, 1.5f}};
    }
    return {};
}


} // namespace

std::string DrawGarmentJpeg(GarmentShape shape, Rgb colour, FabricPattern pattern) {
    const Rgb background{244, 241, 236};
    const Polygon outline = Outline(shape);
    const std::vector<float> cover = Coverage(outline, 0, 0);
    const std::vector<float> shadow = Coverage(outline, 4, 5); // a soft shadow below the garment
    const Rgb edge = Accent(colour);

    std::vector<Rgb> cloth(kPictureSize * kPictureSize);
    for (int y = 0; y < kPictureSize; ++y) {
        for (int x = 0; x < kPictureSize; ++x) cloth[y * kPictureSize + x] = FabricAt(colour, pattern, x, y);
    }
    for (const Detail& detail : Details(shape)) {
        // Only the box around the segment is tested, widened by the line's reach plus one pixel
        // for rounding. The T-shirt collar from x = 112 to 144 checks columns 108 to 148.
        int left = static_cast<int>(std::min(detail.a.x, detail.b.x) - detail.width - 1);
        int right = static_cast<int>(std::max(detail.a.x, detail.b.x) + detail.width + 1);
        int top = static_cast<int>(std::min(detail.a.y, detail.b.y) - detail.width - 1);
        int bottom = static_cast<int>(std::max(detail.a.y, detail.b.y) + detail.width + 1);
        for (int y = std::max(top, 0); y <= std::min(bottom, kPictureSize - 1); ++y) {
            for (int x = std::max(left, 0); x <= std::min(right, kPictureSize - 1); ++x) {
                if (DistanceToSegment(x + 0.5f, y + 0.5f, detail.a, detail.b) <= detail.width) {
                    cloth[y * kPictureSize + x] = edge;
                }
            }
        }
    }

    std::vector<std::uint8_t> pixels(kPictureSize * kPictureSize * 3);
    for (int i = 0; i < kPictureSize * kPictureSize; ++i) {
        // Full shadow darkens the background by a tenth, so 244 becomes 219.
        Rgb ground = Shade(background, 1.0f - 0.1f * shadow[i]);
        float c = cover[i];
        // The two weights add up to one, so the sum stays in byte range. Cloth and seams outside
        // the outline vanish here, and the shadow shows only where the garment leaves room.
        pixels[i * 3 + 0] = static_cast<std::uint8_t>(cloth[i].r * c + ground.r * (1 - c));
        pixels[i * 3 + 1] = static_cast<std::uint8_t>(cloth[i].g * c + ground.g * (1 - c));
        pixels[i * 3 + 2] = static_cast<std::uint8_t>(cloth[i].b * c + ground.b * (1 - c));
    }
    return jpeg::Encode(kPictureSize, kPictureSize, pixels);
}

} // namespace backend::seed
