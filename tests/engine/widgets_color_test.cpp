/*
 * Checks hex colour parsing from a table of texts, where an empty optional marks input that must
 * be refused, and then a round trip back to text.
 */
#include <gtest/gtest.h>

#include "engine/widgets/Color.h"

using engine::Color;

TEST(Color, ParsesHexWithAndWithoutAlpha) {
    struct Case {
        const char* text;
        std::optional<Color> expected;
    };
    const Case cases[] = {
        {"#FF0000", Color{1, 0, 0, 1}},
        {"00ff0080", Color{0, 1, 0, 128 / 255.0f}},
        {"#000000FF", Color{0, 0, 0, 1}},
        {"#FFF", std::nullopt},
        {"#GG0000", std::nullopt},
        {"", std::nullopt},
        {"#FF00000", std::nullopt},
    };
    for (auto& c : cases) {
        auto parsed = Color::Parse(c.text);
        EXPECT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed && c.expected) {
            EXPECT_EQ(*parsed, *c.expected) << c.text;
        }
    }
    EXPECT_EQ(Color::Parse("#12AB34CD")->ToHex(), "#12AB34CD");
}
