#pragma once
// A text label. Sizes come from the text measurement of engine/text, so
// headless layout and the window agree on how large a text is. The renderer
// draws Lines(): the text broken and aligned for the object's current rect.

#include <string>
#include <vector>

#include "engine/core/RectTransform.h"
#include "engine/layout/LayoutSource.h"
#include "engine/widgets/Graphic.h"

namespace engine {

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };
// What happens to text that does not fit the rect: drawn beyond it, cut at
// the rect (whole lines; the renderer clips sideways), or cut with "…".
enum class TextOverflow { Overflow, Truncate, Ellipsis };

struct TextLine {
    std::string Text;
    float X = 0, Y = 0; // top-left of the line, screen pixels
    float Width = 0;
    float Baseline = 0; // y of the baseline
};

class Text : public Graphic, public LayoutSource {
public:
    Text() : Graphic(false) {}
    explicit Text(std::string text, float fontSize = 14) : Graphic(false), _text(std::move(text)), _fontSize(fontSize) {}

    const char* Kind() const override { return "Text"; }
    std::string DescribeValue() const override { return _text; }
    std::optional<std::string> ReadableText() const override { return _text; }

    const std::string& GetText() const { return _text; }
    void SetText(std::string text);
    float FontSize() const { return _fontSize; }
    void SetFontSize(float size);
    bool Bold() const { return _bold; }
    void SetBold(bool bold);
    HorizontalAlign HAlign() const { return _hAlign; }
    VerticalAlign VAlign() const { return _vAlign; }
    void SetAlignment(HorizontalAlign h, VerticalAlign v);
    // Wrapping at word boundaries to the rect's width (on by default).
    bool Wrap() const { return _wrap; }
    void SetWrap(bool wrap);
    TextOverflow Overflow() const { return _overflow; }
    void SetOverflow(TextOverflow overflow);
    // Multiplies the font's line height.
    float LineSpacing() const { return _lineSpacing; }
    void SetLineSpacing(float spacing);

    // The text as it is drawn in the current rect.
    const std::vector<TextLine>& Lines() const;
    float LineHeight() const;
    // Width of the text on one line per paragraph; height of the text wrapped
    // to the current width.
    float PreferredWidth() const;
    float PreferredHeight() const;

    float PreferredSize(int axis) const override { return axis == 0 ? PreferredWidth() : PreferredHeight(); }

private:
    void Changed();

    std::string _text;
    float _fontSize = 14;
    bool _bold = false;
    HorizontalAlign _hAlign = HorizontalAlign::Left;
    VerticalAlign _vAlign = VerticalAlign::Top;
    bool _wrap = true;
    TextOverflow _overflow = TextOverflow::Overflow;
    float _lineSpacing = 1;

    // Breaks the text for a rect of this size, at the rect's top-left.
    void BreakIntoLines(float width, float height) const;

    // Measurements, kept until the text, its style or its rect's size change.
    struct LineOffset {
        float x = 0, y = 0, baseline = 0; // from the rect's top-left
    };
    unsigned _revision = 1;
    mutable unsigned _linesRevision = 0;
    mutable Rect _linesRect;
    mutable std::vector<TextLine> _lines;
    mutable std::vector<LineOffset> _lineOffsets;
    mutable unsigned _widthRevision = 0;
    mutable float _preferredWidth = 0;
    mutable unsigned _heightRevision = 0;
    mutable float _heightForWidth = -1;
    mutable float _preferredHeight = 0;
};

} // namespace engine
