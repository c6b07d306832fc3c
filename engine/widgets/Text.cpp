/*
 * Breaks, cuts and aligns a string for its object's rect, and measures it for layout. A setter
 * that alters something calls Changed, which raises _revision; the width, height and line caches
 * each remember the revision they were built from and rebuild on the next read when it differs.
 * Lines are kept both as offsets from the rect's top-left and as screen positions derived from
 * them, so moving the object needs no new breaking.
 */
#include "engine/widgets/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/text/TextMeasure.h"
#include "engine/text/Utf8.h"

namespace engine {

namespace {
constexpr const char* Ellipsis = "\xE2\x80\xA6"; // …

float AlignFactor(HorizontalAlign a) { return a == HorizontalAlign::Left ? 0.0f : a == HorizontalAlign::Center ? 0.5f : 1.0f; }
float AlignFactor(VerticalAlign a) { return a == VerticalAlign::Top ? 0.0f : a == VerticalAlign::Middle ? 0.5f : 1.0f; }

// The longest start of `line` that fits maxWidth with "…" after it.
std::string WithEllipsis(std::string_view line, float maxWidth, float size, bool bold) {
    std::size_t end = line.size();
    while (true) {
        std::string candidate(line.substr(0, end));
        while (!candidate.empty() && candidate.back() == ' ') candidate.pop_back();
        candidate += Ellipsis;
        // At end 0 the bare ellipsis is returned even if it is too wide, which also guarantees
        // that the loop ends.
        if (end == 0 || text::MeasureWidth(candidate, size, bold) <= maxWidth) return candidate;
        // Steps back a whole UTF-8 character, so the cut does not leave half a sequence behind.
        end = utf8::Previous(line, end);
    }
}
} // namespace

void Text::Changed() {
    ++_revision;
    Touch();
    MarkLayoutDirty();
}

void Text::SetText(std::string text) {
    if (_text == text) return;
    _text = std::move(text);
    Changed();
}

void Text::SetFontSize(float size) {
    if (_fontSize == size) return;
    _fontSize = size;
    Changed();
}

void Text::SetBold(bool bold) {
    if (_bold == bold) return;
    _bold = bold;
    Changed();
}

void Text::SetAlignment(HorizontalAlign h, VerticalAlign v) {
    if (_hAlign == h && _vAlign == v) return;
    _hAlign = h;
    _vAlign = v;
    Changed();
}

void Text::SetWrap(bool wrap) {
    if (_wrap == wrap) return;
    _wrap = wrap;
    Changed();
}

void Text::SetOverflow(TextOverflow overflow) {
    if (_overflow == overflow) return;
    _overflow = overflow;
    Changed();
}

void Text::SetLineSpacing(float spacing) {
    if (_lineSpacing == spacing) return;
    _lineSpacing = spacing;
    Changed();
}

float Text::LineHeight() const { return text::Metrics(_fontSize, _bold).LineHeight * _lineSpacing; }

float Text::PreferredWidth() const {
    if (_widthRevision != _revision) {
        float widest = 0;
        for (auto& line : text::BreakLines(_text, _fontSize, _bold, 0)) widest = std::max(widest, line.Width);
        _preferredWidth = std::ceil(widest);
        _widthRevision = _revision;
    }
    return _preferredWidth;
}

float Text::PreferredHeight() const {
    float width = GetObject() ? GetObject()->Rect().LaidOutRect().width : 0;
    // Without wrapping the height does not depend on the width, so a fixed 0 keeps the cached
    // height valid while the rect is resized.
    if (!_wrap) width = 0;
    if (_heightRevision != _revision || _heightForWidth != width) {
        if (_text.empty()) {
            // Empty text still takes the height of one line.
            _preferredHeight = LineHeight();
        } else {
            auto lines = text::BreakLines(_text, _fontSize, _bold, width > 0 ? width : 0);
            // Rounded up to whole pixels: 3 lines of 16.8 make 50.4, which becomes 51.
            _preferredHeight = std::ceil(static_cast<float>(lines.size()) * LineHeight());
        }
        _heightRevision = _revision;
        _heightForWidth = width;
    }
    return _preferredHeight;
}

const std::vector<TextLine>& Text::Lines() const {
    Rect rect = GetObject() ? GetObject()->WorldRect() : Rect{};
    if (_linesRevision == _revision && _linesRect == rect) return _lines;
    // The same size at another place (a scroll): the lines only move.
    if (_linesRevision != _revision || _linesRect.width != rect.width || _linesRect.height != rect.height) BreakIntoLines(rect.width, rect.height);
    _linesRevision = _revision;
    _linesRect = rect;
    // Positions are derived afresh from the offsets, not shifted by the distance moved, so
    // rounding errors do not pile up over many scrolls.
    for (std::size_t i = 0; i < _lines.size(); ++i) {
        _lines[i].X = rect.x + _lineOffsets[i].x;
        _lines[i].Y = rect.y + _lineOffsets[i].y;
        _lines[i].Baseline = rect.y + _lineOffsets[i].baseline;
    }
    return _lines;
}

void Text::BreakIntoLines(float width, float height) const {
    _lines.clear();
    _lineOffsets.clear();
    if (_text.empty()) return;

    auto metrics = text::Metrics(_fontSize, _bold);
    float lineHeight = metrics.LineHeight * _lineSpacing;
    auto spans = text::BreakLines(_text, _fontSize, _bold, _wrap ? width : 0);
    std::size_t shown = spans.size();
    bool cut = false;
    // The half pixel forgives small rounding in the layout: at a line height of 20, a height of
    // 39.6 gives floor(40.1 / 20) = 2 lines. Three lines in a height of 50 show 2 and set cut. A
    // rect without height cuts nothing.
    if (_overflow != TextOverflow::Overflow && height > 0) {
        // Only whole lines are shown; at least one, so a short rect still says something.
        auto fitting = static_cast<std::size_t>(std::floor((height + 0.5f) / lineHeight));
        fitting = std::max<std::size_t>(fitting, 1);
        if (fitting < shown) {
            shown = fitting;
            cut = true;
        }
    }
    float blockHeight = static_cast<float>(shown) * lineHeight;
    // With Middle, a block of 40 in a height of 50 starts at 5; a block of 70 starts at -10 and
    // spills equally above and below.
    float top = (height - blockHeight) * AlignFactor(_vAlign);
    for (std::size_t i = 0; i < shown; ++i) {
        std::string_view source = std::string_view(_text).substr(spans[i].Begin, spans[i].End - spans[i].Begin);
        TextLine line;
        line.Text = std::string(source);
        line.Width = spans[i].Width;
        bool last = i + 1 == shown;
        // The last shown line gets the ellipsis even when it fits, since text after it was
        // dropped; another line gets it only when it is wider than the rect, as can happen with
        // wrapping off.
        if (_overflow == TextOverflow::Ellipsis && ((last && cut) || line.Width > width + 0.5f)) {
            line.Text = WithEllipsis(source, width, _fontSize, _bold);
            line.Width = text::MeasureWidth(line.Text, _fontSize, _bold);
        }
        LineOffset offset;
        offset.x = (width - line.Width) * AlignFactor(_hAlign);
        offset.y = top + static_cast<float>(i) * lineHeight;
        // Centres ascent plus descent in the line: with line height 24, ascent 12 and descent 4,
        // the baseline lies 4 + 12 = 16 below the line's top.
        offset.baseline = offset.y + (lineHeight - (metrics.Ascent + metrics.Descent)) / 2 + metrics.Ascent;
        _lines.push_back(std::move(line));
        _lineOffsets.push_back(offset);
    }
}

} // namespace engine
