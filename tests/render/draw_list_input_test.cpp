/*
 * Builds draw lists from a small form and checks what text fields, drop-downs and the focus ring
 * add to them. A test changes a widget or an option and calls Build, which lays out the scene and
 * refills one shared list; the helpers then pick commands out by source object, kind or colour. A
 * command's index is its place in the drawing order, so "over" and "under" become comparisons of
 * indexes. The helpers return pointers into that list, good only until the next Build, so a test
 * has to look its commands up again after each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/text/TextMeasure.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "render/DrawList.h"
#include "render/Theme.h"

namespace render {
namespace {

using engine::Object;

// A form with one input and one drop-down, read into draw lists.
class InputDrawTest : public ::testing::Test {
protected:
    InputDrawTest() {
        engine::EnsureUi(scene);
        Object* form = engine::ui::Panel(scene.Root(), "Form", engine::Color::White());
        input = engine::ui::Input(*form, "Email", "E-mail address");
        engine::ui::Place(*input->GetObject()).Top(44, 100).Inset(24, 24);
        dropdown = engine::ui::Dropdown(*form, "Region", {{"Jakarta", nullptr}, {"Bandung", nullptr}, {"Surabaya", nullptr}});
        engine::ui::Place(*dropdown->GetObject()).Top(44, 160).Inset(24, 24);
        // Place's Top takes a height and then a distance from the top. The drop-down therefore
        // covers 160 to 204 and the footer starts at 200: drawn later, it lies over the last 4
        // pixels, which gives the focus ring test something that could hide the ring.
        engine::ui::Panel(*form, "Footer", engine::Color::Black());
        engine::ui::Place(*form->Find("Footer")).Top(200, 200);
    }
    const DrawList& Build() {
        // The layout runs first because the commands take their rectangles from it.
        engine::layout::UpdateNow(scene);
        BuildDrawList(scene, theme, options, list);
        return list;
    }
    engine::Text* Label() const { return input->TextComponent(); }
    std::vector<const DrawCommand*> Of(const Object* source, DrawKind kind) const {
        std::vector<const DrawCommand*> found;
        for (const auto& c : list.commands)
            if (c.source == source && c.kind == kind) found.push_back(&c);
        return found;
    }
    // Carets and selections are told apart by their theme colour alone, so another fill of the
    // same colour would be counted too.
    std::vector<const DrawCommand*> Fills(engine::Color color) const {
        std::vector<const DrawCommand*> found;
        for (const auto& c : list.commands)
            if (c.kind == DrawKind::Fill && c.color == color) found.push_back(&c);
        return found;
    }
    // Works by pointer distance, so c must point into the current list and not be a copy.
    std::size_t IndexOf(const DrawCommand* c) const { return static_cast<std::size_t>(c - list.commands.data()); }

    engine::Scene scene;
    Theme theme;
    DrawOptions options;
    DrawList list;
    engine::InputField* input = nullptr;
    engine::Dropdown* dropdown = nullptr;
};

TEST_F(InputDrawTest, TheCaretSitsAfterTheMeasuredTextAndBlinks) {
    input->SetText("shopper@example.com");
    Build();
    // caretShown says whether there is a caret at all, while options.caretVisible says which half
    // of the blink is being drawn.
    EXPECT_FALSE(list.caretShown);
    EXPECT_TRUE(Fills(theme.caret).empty()) << "no caret without the focus";

    input->Focus();
    input->SetCaretPosition(7);
    Build();
    EXPECT_TRUE(list.caretShown);
    auto carets = Fills(theme.caret);
    ASSERT_EQ(carets.size(), 1u);
    const auto& line = Label()->Lines().at(0);
    // Position 7 is the gap after the seven letters of "shopper", so the caret belongs at the
    // line's start plus the width of just those letters.
    float expected = line.X + engine::text::MeasureWidth("shopper", Label()->FontSize(), false);
    // The rectangle starts half a pixel before the gap, which centres a caret one pixel wide on
    // it.
    EXPECT_NEAR(carets[0]->rect.x + 0.5f, expected, 0.01f);
    EXPECT_GT(IndexOf(carets[0]), IndexOf(Of(Label()->GetObject(), DrawKind::Text).at(0))) << "drawn over the text";

    options.caretVisible = false;
    Build();
    EXPECT_TRUE(Fills(theme.caret).empty()) << "the off half of the blink";
    // It stays true in the off half, so a caller can tell a blinking caret, which needs another
    // redraw, from a field without one.
    EXPECT_TRUE(list.caretShown);
}

TEST_F(InputDrawTest, TheSelectionLiesUnderTheTextAndHidesTheCaret) {
    input->SetText("shopper@example.com");
    input->Focus();
    input->SelectAll();
    Build();
    auto selection = Fills(theme.selection);
    // The whole text stands on one line, so the selection is a single rectangle from the line's
    // start to its end.
    ASSERT_EQ(selection.size(), 1u);
    const auto& line = Label()->Lines().at(0);
    EXPECT_NEAR(selection[0]->rect.x, line.X, 0.01f);
    EXPECT_NEAR(selection[0]->rect.width, line.Width, 0.5f);
    EXPECT_LT(IndexOf(selection[0]), IndexOf(Of(Label()->GetObject(), DrawKind::Text).at(0)));
    EXPECT_TRUE(Fills(theme.caret).empty());
}

TEST_F(InputDrawTest, PasswordsAreDrawnMasked) {
    input->SetContentType(engine::ContentType::Password);
    input->SetText("hunter22");
    input->Focus();
    Build();
    auto texts = Of(Label()->GetObject(), DrawKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    // The mask has one byte for each of the eight characters. The plain text must not reach the
    // list at all, as whatever is in a command gets drawn.
    EXPECT_EQ(texts[0]->text.find("hunter"), std::string_view::npos);
    EXPECT_EQ(texts[0]->text.size(), 8u);
    auto carets = Fills(theme.caret);
    ASSERT_EQ(carets.size(), 1u);
    // Measured with the masked text, because the plain letters have other widths and would put the
    // caret beside the last mask character.
    EXPECT_NEAR(carets[0]->rect.x + 0.5f, texts[0]->rect.x + engine::text::MeasureWidth(texts[0]->text, Label()->FontSize(), false), 0.01f)
        << "the caret follows the masked text";
}

TEST_F(InputDrawTest, ALongTextSlidesLeftSoTheCaretStaysInTheBox) {
    // Sixty wide letters are more than the box holds, so with the caret at the end something has
    // to move out of view.
    input->SetText(std::string(60, 'w'));
    input->Focus();
    input->SetCaretPosition(60);
    Build();
    engine::Rect box = Label()->GetObject()->WorldRect();
    auto carets = Fills(theme.caret);
    ASSERT_EQ(carets.size(), 1u);
    EXPECT_LE(carets[0]->rect.x + carets[0]->rect.width, box.x + box.width + 0.01f);
    // The text slides only as far as it must: the caret ends up within ten pixels of the right
    // edge, not somewhere in the middle.
    EXPECT_GT(carets[0]->rect.x, box.x + box.width - 10);
    auto text = Of(Label()->GetObject(), DrawKind::Text).at(0);
    EXPECT_LT(text->rect.x, box.x) << "the start is out of view, clipped";
    // With the caret at the start no slide is needed, and the text is back at the X the layout
    // gave its line.
    input->SetCaretPosition(0);
    Build();
    EXPECT_FLOAT_EQ(Of(Label()->GetObject(), DrawKind::Text).at(0)->rect.x, Label()->Lines().at(0).X);
}

TEST_F(InputDrawTest, ComposedTextShowsAtTheCaretUnderlined) {
    input->SetText("ab");
    input->Focus();
    // Text still being composed comes in through the options and is not part of the field's text,
    // so it gets a text command of its own, placed after "ab" where the caret stands.
    options.composition = "ni";
    Build();
    std::vector<const DrawCommand*> texts = Of(Label()->GetObject(), DrawKind::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1]->text, "ni");
    float after = texts[0]->rect.x + engine::text::MeasureWidth("ab", Label()->FontSize(), false);
    EXPECT_NEAR(texts[1]->rect.x, after, 0.01f);
    auto carets = Fills(theme.caret);
    ASSERT_EQ(carets.size(), 1u);
    EXPECT_GT(carets[0]->rect.x, texts[1]->rect.x) << "the caret after the composition";
}

TEST_F(InputDrawTest, AnOpenListIsDrawnAboveEverything) {
    // The toast is added to the root after the list has opened, so plain tree order would draw it
    // over the list. The list has to be lifted above it.
    dropdown->Show();
    ASSERT_TRUE(dropdown->IsExpanded());
    // Something put on the screen after the list opened.
    engine::ui::Panel(scene.Root(), "Toast", engine::Color{0.2f, 0.2f, 0.2f, 1});
    Build();
    // This local hides the fixture's draw list of the same name, hence this->list below.
    const Object* list = dropdown->ListObject();
    // npos means not found. As it is also the largest index, both are asserted to be real before
    // they are compared.
    std::size_t toast = std::string::npos, lastOfList = std::string::npos;
    for (std::size_t i = 0; i < this->list.commands.size(); ++i) {
        const auto* source = this->list.commands[i].source;
        if (!source) continue;
        if (source->Name() == "Toast") toast = i;
        if (source == list || source->IsDescendantOf(list)) lastOfList = i;
    }
    ASSERT_NE(toast, std::string::npos);
    ASSERT_NE(lastOfList, std::string::npos);
    EXPECT_GT(lastOfList, toast);
    EXPECT_FALSE(Of(list, DrawKind::Fill).empty());
    dropdown->Hide();
    // A frame passes before the list is built again, so a removal that waits for the tick has
    // taken place.
    scene.Tick(0.016);
    Build();
    for (const auto& c : this->list.commands)
        if (c.source) {
            EXPECT_EQ(c.source->Name().find("Item"), std::string::npos) << "a closed list draws nothing";
        }
}

TEST_F(InputDrawTest, AnOpenListHasItsLineOnTopOfTheRowsAndItsShadowJustBeneathIt) {
    const engine::Color border{0.8f, 0.7f, 0.6f, 1}, shadow{0, 0, 0, 0.25f};
    // The border's colour has to differ from every other fill in the scene, since its lines are
    // found by colour alone. Both colours are set before Show, so the list opens with them.
    dropdown->ListBorderColor = border;
    dropdown->ListShadowColor = shadow;
    dropdown->Show();
    engine::ui::Panel(scene.Root(), "Toast", engine::Color{0.2f, 0.2f, 0.2f, 1});
    Build();
    const Object* listObject = dropdown->ListObject();
    const Object* shadowObject = dropdown->ShadowObject();
    ASSERT_NE(shadowObject, nullptr);
    // The "first" indexes start at SIZE_MAX so that min takes the first match. A shadow that never
    // appeared would keep that value and pass the test against the toast, which is why it is
    // asserted away beforehand.
    std::size_t toast = 0, firstShadow = SIZE_MAX, lastShadow = 0, firstOfList = SIZE_MAX, lastRow = 0;
    std::vector<std::size_t> lines;
    for (std::size_t i = 0; i < list.commands.size(); ++i) {
        const auto& c = list.commands[i];
        if (!c.source) continue;
        if (c.source->Name() == "Toast") toast = i;
        // The index only grows, so the last assignment leaves the highest one without a max.
        if (c.source->IsDescendantOf(shadowObject)) firstShadow = std::min(firstShadow, i), lastShadow = i;
        if (c.source == listObject || c.source->IsDescendantOf(listObject)) firstOfList = std::min(firstOfList, i);
        if (c.source->Name().rfind("Item", 0) == 0) lastRow = std::max(lastRow, i);
        if (c.kind == DrawKind::Fill && c.color == border) lines.push_back(i);
    }
    ASSERT_NE(firstShadow, SIZE_MAX);
    EXPECT_GT(firstShadow, toast) << "the shadow goes with the list, above everything else";
    EXPECT_LT(lastShadow, firstOfList) << "and beneath the list";
    const engine::Rect listRect = listObject->WorldRect();
    for (const auto& c : list.commands)
        if (c.source && c.source->IsDescendantOf(shadowObject)) {
            // Every layer has to reach past the list's lower edge, as the list is drawn on top and
            // covers the rest.
            EXPECT_GT(c.rect.y + c.rect.height, listRect.y + listRect.height) << "it shows below the list";
            // Layers that overlap add up, so each one has to be fainter than the 0.25 asked for
            // the whole shadow.
            EXPECT_LT(c.color.a, shadow.a) << "in soft layers";
        }
    ASSERT_EQ(lines.size(), 4u) << "a line on each side";
    // A border drawn with the list's background would be covered by the rows where they touch the
    // edge.
    for (std::size_t line : lines) EXPECT_GT(line, lastRow) << "drawn over the rows";

    dropdown->Hide();
    scene.Tick(0.016);
    EXPECT_EQ(dropdown->ShadowObject(), nullptr);
    EXPECT_EQ(scene.Find("Dropdown Shadow"), nullptr);
}

} // namespace
} // namespace render

namespace render {
namespace {

// The outline of the focus ring; nothing without a ring.
const DrawCommand* Ring(const DrawList& list) {
    // The first outline is taken for the ring, so a scene tested with this must not draw another
    // outline before it.
    for (const auto& c : list.commands)
        if (c.kind == DrawKind::Outline) return &c;
    return nullptr;
}

TEST_F(InputDrawTest, TheFocusRingGoesRoundTheKeyboardsControlAboveWhatFollowsIt) {
    auto& events = engine::EventSystem::Of(scene);
    Build();
    EXPECT_FALSE(Ring(list)) << "no focus, no ring";

    // Without the second argument the focus counts as given by a click; passing true marks it as
    // the keyboard's.
    events.SetFocus(dropdown);
    Build();
    EXPECT_FALSE(Ring(list)) << "the focus a click gives shows no ring";

    // A radius other than zero shows that the ring's corners are worked out from the control's.
    dropdown->GetObject()->GetComponent<engine::Image>()->SetCornerRadius(6);
    events.SetFocus(dropdown, true);
    Build();
    const DrawCommand* ring = Ring(list);
    ASSERT_TRUE(ring);
    engine::Rect box = dropdown->GetObject()->WorldRect();
    // The ring's rectangle is its outer edge, so gap and line width both lie outside the control.
    // With a gap of 2 and a width of 2, for example, out is 4: the drop-down at 160, 44 high, gets
    // a ring from 156, 52 high, with a radius of 6 + 4 = 10.
    float out = theme.focusRingGap + theme.focusRingWidth;
    EXPECT_FLOAT_EQ(ring->rect.x, box.x - out);
    EXPECT_FLOAT_EQ(ring->rect.y, box.y - out);
    EXPECT_FLOAT_EQ(ring->rect.width, box.width + 2 * out);
    EXPECT_FLOAT_EQ(ring->rect.height, box.height + 2 * out);
    EXPECT_FLOAT_EQ(ring->lineWidth, theme.focusRingWidth);
    EXPECT_FLOAT_EQ(ring->radius, 6 + out) << "its corners follow the control's";
    EXPECT_EQ(ring->color, theme.focusRing);
    // The footer, drawn after the drop-down and touching it, lies beneath the ring.
    auto footer = Of(scene.Root().Find("Form/Footer"), DrawKind::Fill);
    ASSERT_FALSE(footer.empty());
    EXPECT_GT(IndexOf(ring), IndexOf(footer.front()));

    // A text input gets the ring without the keyboard flag, because typing goes there however the
    // focus came.
    events.SetFocus(input);
    Build();
    ring = Ring(list);
    ASSERT_TRUE(ring) << "a text input shows its focus";
    EXPECT_FLOAT_EQ(ring->rect.y, input->GetObject()->WorldRect().y - out);

    // A control that fills a clipped room (a slideshow's page) has the ring on its own edge.
    Object* room = engine::ui::Panel(scene.Root(), "Room");
    engine::ui::Place(*room).Top(100, 500);
    room->AddComponent<engine::RectMask>();
    auto* page = engine::ui::Button(*room, "Page", "Offer");
    // The page fills the room exactly, from 500 to 600 and across the whole screen, so there is no
    // space inside the mask for a ring around it.
    engine::ui::Place(*page->GetObject()).Stretch();
    events.SetFocus(page, true);
    Build();
    ring = Ring(list);
    ASSERT_TRUE(ring);
    // At its usual place the ring would start at 500 - out, where the room's mask cuts it off on
    // every side. It is drawn in to the clip's edge instead.
    EXPECT_FLOAT_EQ(ring->rect.y, 500);
    EXPECT_FLOAT_EQ(ring->rect.height, 100);
    EXPECT_FLOAT_EQ(ring->rect.width, scene.ScreenWidth());
}

} // namespace
} // namespace render
