#pragma once
// A colour with red, green, blue and alpha as fractions 0..1.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    bool operator==(const Color&) const = default;
    Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }

    // "#RRGGBB" or "#RRGGBBAA" (the '#' may be left out); nothing when malformed.
    static std::optional<Color> Parse(std::string_view text);
    // "#RRGGBBAA", each channel rounded to 0..255.
    std::string ToHex() const;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
};

} // namespace engine
