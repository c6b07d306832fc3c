/*
 * Tests text measuring, line breaking and UTF-8 stepping on their own, then the Text component
 * that depends on them. Expected widths are measured with the same font functions instead of being
 * written down, so the tests hold for the font's real metrics. The component tests lay out a label
 * in a box and compare its lines before and after the box or the text changes.
 */
#include "widgets_fixture.h"

#include <cmath>

#include "engine/text/TextMeasure.h"
#include "engine/text/Utf8.h"

using namespace widgets_test;

namespace {

// Breaks at size 16 in the regular face. The spans are byte positions into the text, end
// exclusive, and are copied out as strings for comparison.
std::vector<std::string> LineTexts(std::string_view text, float width) {
    std::vector<std::string> out;
    for (auto& span : engine::text::BreakLines(text, 16, false, width)) out.emplace_back(text.substr(span.Begin, span.End - span.Begin));
    return out;
}

} // namespace

TEST(TextMeasure, WidthsComeFromTheFontNotACharacterCount) {
    ASSERT_TRUE(text::FontAvailable(false)) << text::FontFile(false);
    float wide = text::MeasureWidth("WWWW", 20, false);
    float narrow = text::MeasureWidth("iiii", 20, false);
    EXPECT_GT(wide, 2 * narrow);
    EXPECT_GT(text::MeasureWidth("Bold", 20, true), text::MeasureWidth("Bold", 20, false));
    // Width grows in proportion to font size, apart from a small rounding error.
    EXPECT_NEAR(text::MeasureWidth("Hello", 40, false), 2 * text::MeasureWidth("Hello", 20, false), 0.01);
    auto m = text::Metrics(20, false);
    EXPECT_GT(m.LineHeight, 20);
    EXPECT_LT(m.LineHeight, 32);
}

TEST(TextMeasure, LinesBreakAtSpacesAtNewlinesAndInsideOverlongWords) {
    float word = text::MeasureWidth("alpha beta", 16, false);
    EXPECT_EQ(LineTexts("alpha beta gamma", word + 1), (std::vector<std::string>{"alpha beta", "gamma"}));
    // Width 0 sets no limit, so only newlines break the text. A trailing newline opens an empty
    // last line, and empty text still counts as one line.
    EXPECT_EQ(LineTexts("one\ntwo", 0), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(LineTexts("one\n", 0), (std::vector<std::string>{"one", ""}));
    EXPECT_EQ(LineTexts("", 100), (std::vector<std::string>{""}));
    // The half pixel keeps rounding from pushing out the fifth letter. Sixteen letters at about
    // five a line need at least three lines.
    auto broken = LineTexts("abcdefghijklmnop", text::MeasureWidth("abcde", 16, false) + 0.5f);
    ASSERT_GE(broken.size(), 3u);
    EXPECT_EQ(broken[0], "abcde");
    std::string joined;
    for (auto& line : broken) joined += line;
    EXPECT_EQ(joined, "abcdefghijklmnop") << "nothing is lost when a word is broken";
    // Non-ASCII text is broken between code points, never inside one.
    for (auto& line : LineTexts("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", text::MeasureWidth("\xC3\xA9\xC3\xA9", 16, false) + 0.5f))
        EXPECT_EQ(line.size() % 2, 0u) << line;
}

TEST(TextMeasure, MissingFontIsLoggedOnceAndSizesAreEstimated) {
    auto log = std::make_shared<MemoryLogSink>();
    Debug::AddSink(log);
    text::SetFontFiles("/nonexistent/Regular.ttf", "/nonexistent/Bold.ttf");
    float a = text::MeasureWidth("abc", 20, false);
    float b = text::MeasureWidth("abcdef", 20, false);
    text::Metrics(20, false);
    // The font setting is not tied to a scene or a test, so later tests would go on measuring with
    // the missing files without this line.
    text::SetFontFiles("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf");
    Debug::RemoveSink(log);
    EXPECT_GT(a, 0);
    // The estimate depends only on the number of characters: six letters are twice as wide as
    // three.
    EXPECT_FLOAT_EQ(b, 2 * a);
    std::size_t errors = 0;
    for (auto& line : log->Lines())
        if (line.Level == LogLevel::Error && line.Text.find("/nonexistent/Regular.ttf") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1u);
}

TEST(Utf8, MalformedBytesDecodeAsReplacementWithoutOverrunning) {
    std::string bad = "a\xE2\x82"; // a cut-off three-byte sequence
    std::size_t i = 1;
    EXPECT_EQ(utf8::Next(bad, i), 0xFFFDu);
    // Only the bad lead byte is skipped, from 1 to 2, so decoding moves forward and stays inside
    // the string.
    EXPECT_EQ(i, 2u);
    EXPECT_EQ(utf8::Length("\xE2\x82\xAC" "x"), 2u);
    // Byte 3 is the "x"; stepping back passes two continuation bytes to the start of the
    // three-byte character at 0.
    EXPECT_EQ(utf8::Previous("\xE2\x82\xAC" "x", 3), 0u);
    std::string out;
    utf8::Append(out, 0x1F600);
    EXPECT_EQ(out, "\xF0\x9F\x98\x80");
}

TEST_F(UiTest, TextWrapsToItsWidthAndCutsWithAnEllipsis) {
    Object* o = Box(scene.Root(), "Label", {0, 0, 120, 200});
    auto* label = o->AddComponent<Text>("The quick brown fox jumps over the lazy dog", 16);
    Frames();
    float oneLine = label->LineHeight();
    EXPECT_GT(label->Lines().size(), 2u);
    EXPECT_FLOAT_EQ(label->PreferredHeight(), std::ceil(oneLine * static_cast<float>(label->Lines().size())));
    for (auto& line : label->Lines()) EXPECT_LE(line.Width, 120.5f) << line.Text;

    // The box is now exactly two lines high, so the rest of the text is cut and the second line
    // ends in an ellipsis that still has to fit the width.
    o->Rect().SetFixed({0, 0}, {0, 0}, {120, oneLine * 2});
    o->MarkLayoutDirty();
    label->SetOverflow(TextOverflow::Ellipsis);
    Frames();
    ASSERT_EQ(label->Lines().size(), 2u);
    EXPECT_NE(label->Lines().back().Text.find("\xE2\x80\xA6"), std::string::npos);
    EXPECT_LE(label->Lines().back().Width, 120.5f);

    label->SetAlignment(HorizontalAlign::Right, VerticalAlign::Top);
    label->SetWrap(false);
    label->SetText("short");
    Frames();
    ASSERT_EQ(label->Lines().size(), 1u);
    // The box starts at x = 0, so a right-aligned line ends at 120.
    EXPECT_NEAR(label->Lines()[0].X + label->Lines()[0].Width, 120, 0.01);
    EXPECT_FLOAT_EQ(label->PreferredWidth(), std::ceil(text::MeasureWidth("short", 16, false)));
}

TEST_F(UiTest, MovedTextKeepsItsLinesAndAResizedOneBreaksAgain) {
    Object* o = Box(scene.Root(), "Label", {10, 20, 120, 200});
    auto* label = o->AddComponent<Text>("The quick brown fox jumps over the lazy dog", 16);
    label->SetAlignment(HorizontalAlign::Center, VerticalAlign::Middle);
    Frames();
    // This has to be a copy: the label's own lines are updated by the next layout, and a reference
    // would compare them with themselves.
    std::vector<TextLine> before = label->Lines();
    ASSERT_GT(before.size(), 2u);

    o->Rect().SetFixed({0, 0}, {60, 320}, {120, 200}); // the same size 50 right and 300 down
    Frames();
    const auto& moved = label->Lines();
    ASSERT_EQ(moved.size(), before.size());
    for (std::size_t i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(moved[i].Text, before[i].Text);
        // Line positions are in screen coordinates, so they shift with the box: 10 to 60 across
        // and 20 to 320 down.
        EXPECT_FLOAT_EQ(moved[i].X, before[i].X + 50);
        EXPECT_FLOAT_EQ(moved[i].Y, before[i].Y + 300);
        EXPECT_FLOAT_EQ(moved[i].Baseline, before[i].Baseline + 300);
    }

    o->Rect().SetFixed({0, 0}, {60, 320}, {400, 200});
    Frames();
    ASSERT_EQ(label->Lines().size(), 1u) << "wider: one line";
    // Centred, the line starts at the box's left edge, 60, plus half of the width it leaves free.
    EXPECT_FLOAT_EQ(label->Lines()[0].X, 60 + (400 - label->Lines()[0].Width) / 2);
}
