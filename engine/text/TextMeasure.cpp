/*
 * Turns text into pixel widths, vertical metrics and wrapped line ranges with stb_truetype. One
 * shared pair of fonts, regular and bold, is loaded on first use and caches glyph and kerning
 * lookups in font units. A meter scales those units to the requested size and remembers the
 * previous glyph for kerning; width measuring and line breaking both feed it code points from the
 * UTF-8 decoder. Setting new font files discards both fonts with their caches, so a reference into
 * an old one must not be kept.
 */
#include "engine/text/TextMeasure.h"

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "engine/log/Debug.h"
#include "engine/text/Utf8.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace engine::text {

namespace {

// Used when a font file is missing: a fixed advance per character.
constexpr float FallbackAdvance = 0.55f;
// Shares of the font size: at 20 px they give 21.4 px above and 5.8 px below the baseline, 27.2 px
// per line.
constexpr float FallbackAscent = 1.07f, FallbackDescent = 0.29f;

// Everything cached here is in unscaled font units, so one Font serves all sizes. The tables and
// metrics count only after Ensure() has returned true.
struct Font {
    explicit Font(std::string file) : path(std::move(file)) {}
    std::string path;
    bool tried = false;
    bool loaded = false;
    // stbtt_fontinfo points into these bytes and does not copy them, so they must stay in place
    // while info is in use.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float unitsPerEm = 1000;
    int ascent = 0, descent = 0, lineGap = 0;
    // Advances and glyph indices of the first code points, which are almost all text.
    std::array<int, 256> asciiAdvance{};
    std::array<int, 256> asciiGlyph{};
    std::unordered_map<char32_t, std::pair<int, int>> otherGlyphs; // glyph, advance
    std::unordered_map<std::uint64_t, int> kerning;

    // Loads the file on the first call and repeats that outcome afterwards. Because tried is set
    // before reading, a failed load is final too: no second read, no second log entry.
    bool Ensure() {
        if (tried) return loaded;
        tried = true;
        std::ifstream file(path, std::ios::binary);
        if (file) data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        // The empty check must come first, since the offset lookup reads header bytes. Index 0
        // picks the first font if the file is a collection.
        if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
            Debug::LogError("Font file missing or unreadable: " + path + " (text sizes are estimated)");
            data.clear();
            return false;
        }
        loaded = true;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
        // The scale for an em of 1 px is 1 / unitsPerEm, so inverting it recovers the units: 0.001
        // gives 1000.
        unitsPerEm = 1.0f / stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
        for (int c = 0; c < 256; ++c) {
            asciiGlyph[static_cast<std::size_t>(c)] = stbtt_FindGlyphIndex(&info, c);
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&info, asciiGlyph[static_cast<std::size_t>(c)], &advance, &bearing);
            asciiAdvance[static_cast<std::size_t>(c)] = advance;
        }
        return true;
    }
    // Returns glyph index and advance. A code point the font lacks gets glyph 0 with that glyph's
    // advance, and is cached like the others.
    std::pair<int, int> Glyph(char32_t cp) {
        if (cp < 256) return {asciiGlyph[cp], asciiAdvance[cp]};
        auto it = otherGlyphs.find(cp);
        if (it != otherGlyphs.end()) return it->second;
        int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        return otherGlyphs[cp] = {glyph, advance};
    }
    int Kern(int left, int right) {
        // Packs the ordered pair into one key: glyphs 5 and 7 give 0x0000000500000007. Swapping
        // them gives another key, as kerning depends on the order.
        std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(left)) << 32) | static_cast<std::uint32_t>(right);
        auto it = kerning.find(key);
        if (it != kerning.end()) return it->second;
        return kerning[key] = stbtt_GetGlyphKernAdvance(&info, left, right);
    }
};

struct Fonts {
    std::unique_ptr<Font> regular = std::make_unique<Font>("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
    std::unique_ptr<Font> bold = std::make_unique<Font>("/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf");
    Font& Get(bool isBold) { return isBold ? *bold : *regular; }
};

Fonts& TheFonts() {
    static Fonts fonts;
    return fonts;
}

// Measures code points one by one; `advance(cp)` is called in text order.
class LineMeter {
public:
    LineMeter(float fontSize, bool bold) : _font(TheFonts().Get(bold)), _size(fontSize) {
        // _scale is pixels per font unit: 20 px over 1000 units is 0.02, so an advance of 600
        // becomes 12 px.
        _real = _font.Ensure();
        _scale = _real ? fontSize / _font.unitsPerEm : 0;
    }
    // The width the code point adds after the previous one.
    float Add(char32_t cp) {
        // At 20 px a character is estimated at 11 px and a tab at 44 px, without kerning.
        if (!_real) return cp == '\t' ? 4 * FallbackAdvance * _size : FallbackAdvance * _size;
        auto [glyph, advance] = _font.Glyph(cp);
        float width = static_cast<float>(advance) * _scale;
        // Kerning is charged to the later glyph of a pair, so adding up the returned widths gives
        // the width of the whole run.
        if (_previousGlyph >= 0) width += static_cast<float>(_font.Kern(_previousGlyph, glyph)) * _scale;
        _previousGlyph = glyph;
        return width;
    }
    // Needed where a line starts; otherwise its first glyph would be kerned against the last one
    // of the line before.
    void Reset() { _previousGlyph = -1; }

private:
    Font& _font;
    float _size;
    bool _real = false;
    float _scale = 0;
    int _previousGlyph = -1;
};

// 0x3000 is the ideographic space. The no-break space is not listed, so it holds its neighbours
// together.
bool IsBreakSpace(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }

} // namespace

FontMetrics Metrics(float fontSize, bool bold) {
    Font& font = TheFonts().Get(bold);
    if (!font.Ensure()) return {FallbackAscent * fontSize, FallbackDescent * fontSize, (FallbackAscent + FallbackDescent) * fontSize};
    float scale = fontSize / font.unitsPerEm;
    FontMetrics m;
    m.Ascent = static_cast<float>(font.ascent) * scale;
    // stb_truetype gives the descent as a negative number. With 1000, -300 and a gap of 0 at scale
    // 0.02, Descent is 6 and LineHeight 26.
    m.Descent = static_cast<float>(-font.descent) * scale;
    m.LineHeight = static_cast<float>(font.ascent - font.descent + font.lineGap) * scale;
    return m;
}

float MeasureWidth(std::string_view text, float fontSize, bool bold) {
    LineMeter meter(fontSize, bold);
    float width = 0;
    for (std::size_t i = 0; i < text.size();) width += meter.Add(utf8::Next(text, i));
    return width;
}

// Scans once, remembering the latest run of spaces as a place to break. With the estimated 5.5 px
// per character at size 10 and maxWidth 30, "ab cde" overflows at 'e' (33 px): the first line is
// bytes 0 to 2, 11 px wide, and "cde" becomes the second, 16.5 px.
std::vector<LineSpan> BreakLines(std::string_view text, float fontSize, bool bold, float maxWidth) {
    std::vector<LineSpan> lines;
    LineMeter meter(fontSize, bold);
    std::size_t lineStart = 0;
    float width = 0;
    // The last place the line may be broken: the end of the text before a run of
    // spaces, and where the next line would start.
    std::size_t breakEnd = std::string_view::npos, breakNext = 0;
    float widthAtBreak = 0;
    bool inSpaces = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        char32_t cp = utf8::Next(text, i);
        if (cp == '\n') {
            // The span stops before the newline and the next line starts after it, so two newlines
            // in a row give an empty line.
            lines.push_back({lineStart, at, width});
            lineStart = i;
            width = 0;
            breakEnd = std::string_view::npos;
            inSpaces = false;
            meter.Reset();
            continue;
        }
        if (IsBreakSpace(cp)) {
            // Only the first space of a run marks the line's end, while breakNext moves past each
            // one, so a wrap drops the whole run. Spaces never cause a wrap themselves.
            if (!inSpaces) {
                breakEnd = at;
                widthAtBreak = width;
            }
            inSpaces = true;
            width += meter.Add(cp);
            breakNext = i;
            continue;
        }
        inSpaces = false;
        float advance = meter.Add(cp);
        // Requiring at > lineStart keeps the first character on its line even if it alone is too
        // wide, which avoids an empty line before it.
        if (maxWidth > 0 && width + advance > maxWidth && at > lineStart) {
            if (breakEnd != std::string_view::npos) {
                // Wrap at the last run of spaces; the word in progress moves down.
                lines.push_back({lineStart, breakEnd, widthAtBreak});
                lineStart = breakNext;
                meter.Reset();
                width = 0;
                // The moved part of the word is measured again from a fresh start, because its
                // first glyph no longer has a neighbour to kern with.
                for (std::size_t k = lineStart; k < at;) width += meter.Add(utf8::Next(text, k));
                advance = meter.Add(cp);
            } else {
                // One word wider than the line: break it between characters.
                lines.push_back({lineStart, at, width});
                lineStart = at;
                width = 0;
                meter.Reset();
                advance = meter.Add(cp);
            }
            // The remembered break lies before the new line's start, so it must not be used again.
            breakEnd = std::string_view::npos;
        }
        width += advance;
    }
    // The last line is added even when empty: empty text gives one span of width 0, and a final
    // newline gives an empty last line.
    lines.push_back({lineStart, text.size(), width});
    return lines;
}

void SetFontFiles(std::string regularPath, std::string boldPath) {
    // The new Font objects start untried, so the next measurement reads the new files.
    auto& fonts = TheFonts();
    fonts.regular = std::make_unique<Font>(std::move(regularPath));
    fonts.bold = std::make_unique<Font>(std::move(boldPath));
}

// The reference points into the current Font and ends with the next SetFontFiles() call.
const std::string& FontFile(bool bold) { return TheFonts().Get(bold).path; }

bool FontAvailable(bool bold) { return TheFonts().Get(bold).Ensure(); }

} // namespace engine::text
