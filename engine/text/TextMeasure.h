#pragma once
// Text measurement without a window: glyph advances and kerning read from the
// app's TrueType fonts (Noto Sans regular and bold), so headless layout knows
// how large texts are. A missing font file is logged once; sizes are then
// estimated from a fixed width per character.
//
// Sizes are in pixels: a font size is the height of the em square, the way
// the window's renderer opens its fonts, so both agree on widths.

#include <string>
#include <string_view>
#include <vector>

namespace engine::text {

struct FontMetrics {
    float Ascent = 0;     // above the baseline, positive
    float Descent = 0;    // below the baseline, positive
    float LineHeight = 0; // baseline to baseline
};

FontMetrics Metrics(float fontSize, bool bold);
// Width of one line of text (line breaks are not interpreted).
float MeasureWidth(std::string_view utf8, float fontSize, bool bold);

// One line of a wrapped text: a byte range of the source and its width.
struct LineSpan {
    std::size_t Begin = 0, End = 0;
    float Width = 0;
};
// Breaks text into lines at '\n' and, when maxWidth > 0, at word boundaries so
// no line is wider than maxWidth (a word wider than that is broken between
// characters). Spaces at a wrap point belong to no line.
std::vector<LineSpan> BreakLines(std::string_view utf8, float fontSize, bool bold, float maxWidth);

// Where the fonts are read from (defaults: the Noto Sans files of the system).
// Changing them drops the loaded fonts; tests use it to check the fallback.
void SetFontFiles(std::string regularPath, std::string boldPath);
const std::string& FontFile(bool bold);
// True when the font file could be read (loads it on first use).
bool FontAvailable(bool bold);

} // namespace engine::text
