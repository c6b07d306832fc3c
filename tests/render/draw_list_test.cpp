/*
 * Builds draw lists from scenes of plain boxes, texts, masks and scroll views, and checks their
 * order, clips, colours and places, down to agreement with the pointer's hit test. Boxes are given
 * in screen pixels and turned into offsets from their parents. Build lays out the scene and
 * refills one shared list; Order calls it itself, while CommandOf only searches what the last
 * build left and needs one before it. The list is flat: a PushClip holds for the commands up to
 * its matching PopClip, and later commands lie on top.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Text.h"
#include "render/DrawList.h"
#include "render/Theme.h"

namespace render {
namespace {

using engine::Color;
using engine::Object;

class DrawListTest : public ::testing::Test {
protected:
    DrawListTest() { engine::EnsureUi(scene); }

    // A child at a place given in screen pixels (the tests read easier so).
    Object* Place(Object& parent, const std::string& name, engine::Rect r) {
        Object* o = parent.CreateChild(name);
        // SetFixed wants an offset from the parent, so the parent's recorded place is taken off: a
        // box at 100,150 in a parent at 0,100 gets 100,50. A parent not made here, such as the
        // root, counts as 0,0. The record keeps the place as first given and does not follow a
        // later scroll.
        engine::Vec2 origin = _screenPosition.count(&parent) ? _screenPosition[&parent] : engine::Vec2{};
        o->Rect().SetFixed({0, 0}, {r.x - origin.x, r.y - origin.y}, {r.width, r.height});
        _screenPosition[o] = {r.x, r.y};
        return o;
    }
    Object* Box(Object& parent, const std::string& name, engine::Rect r, Color color = Color::White()) {
        Object* o = Place(parent, name, r);
        o->AddComponent<engine::Image>()->SetColor(color);
        return o;
    }
    const DrawList& Build() {
        engine::layout::UpdateNow(scene);
        BuildDrawList(scene, theme, options, list);
        return list;
    }
    // The names of the objects drawn, in drawing order, with "[" and "]" for clips.
    std::vector<std::string> Order() {
        std::vector<std::string> names;
        // Builds anew, so a change made just before the call shows. Every command that is not a
        // clip is expected to have a source object.
        for (const auto& c : Build().commands) {
            if (c.kind == DrawKind::PushClip) names.push_back("[");
            else if (c.kind == DrawKind::PopClip) names.push_back("]");
            else names.push_back(c.source->Name());
        }
        return names;
    }
    // Gives the first match in drawing order, or nullptr when the object drew nothing, which some
    // tests check for.
    const DrawCommand* CommandOf(const std::string& name) {
        for (const auto& c : list.commands)
            if (c.source && c.source->Name() == name) return &c;
        return nullptr;
    }

    std::map<const Object*, engine::Vec2> _screenPosition;
    engine::Scene scene;
    Theme theme;
    DrawOptions options;
    DrawList list;
};

// Each box after Front is left out for a reason of its own: an inactive object, a disabled image,
// a fully clear colour, a place past the right edge of the screen, and an inactive parent.
TEST_F(DrawListTest, TreeOrderIsDrawingOrderAndHiddenThingsAreLeftOut) {
    Object* back = Box(scene.Root(), "Back", {0, 0, 390, 844});
    Box(*back, "BackChild", {10, 10, 50, 50});
    Box(scene.Root(), "Front", {0, 0, 100, 100});
    Box(scene.Root(), "Inactive", {0, 0, 100, 100})->SetActive(false);
    Box(scene.Root(), "Disabled", {0, 0, 100, 100})->GetComponent<engine::Image>()->SetEnabled(false);
    Box(scene.Root(), "Invisible", {0, 0, 100, 100}, Color::Clear());
    Box(scene.Root(), "OffScreen", {400, 0, 100, 100});
    Object* hiddenParent = scene.Root().CreateChild("HiddenParent");
    hiddenParent->SetActive(false);
    Box(*hiddenParent, "UnderHidden", {0, 0, 10, 10});

    EXPECT_EQ(Order(), (std::vector<std::string>{"Back", "BackChild", "Front"}));
    // Moving Back to the end takes its child along, since a subtree is drawn as a whole before the
    // next sibling.
    back->SetAsLastSibling();
    EXPECT_EQ(Order(), (std::vector<std::string>{"Front", "Back", "BackChild"}));
}

// Components are added in both orders, because a fill drawn after its own object's text would hide
// the text.
TEST_F(DrawListTest, ATextLiesOnTheFillOfItsOwnObjectWhicheverCameFirst) {
    for (bool textFirst : {true, false}) {
        Object* badge = Place(scene.Root(), textFirst ? "TextFirst" : "FillFirst", {300, 10, 22, 16});
        auto addText = [&] {
            auto* text = badge->AddComponent<engine::Text>();
            text->SetText("3");
            text->SetColor(Color::White());
        };
        if (textFirst) addText();
        badge->AddComponent<engine::Image>()->SetColor(Color{1, 0.5f, 0, 1});
        if (!textFirst) addText();
        std::vector<DrawKind> kinds;
        for (const auto& c : Build().commands)
            if (c.source == badge) kinds.push_back(c.kind);
        EXPECT_EQ(kinds, (std::vector<DrawKind>{DrawKind::Fill, DrawKind::Text})) << badge->Name();
        // The next round's badge goes to the same place, so this one is switched off to keep it
        // out of that list.
        badge->SetActive(false);
    }
}

TEST_F(DrawListTest, MasksClipTheirSubtreeToTheIntersectionOfEveryMaskAbove) {
    Object* outer = Box(scene.Root(), "Outer", {0, 100, 200, 300});
    outer->AddComponent<engine::RectMask>();
    Object* inner = Box(*outer, "Inner", {100, 150, 200, 100}); // sticks out to the right
    inner->AddComponent<engine::RectMask>();
    Box(*inner, "Row", {120, 160, 300, 20});
    Box(*inner, "BelowTheView", {120, 300, 50, 20}); // outside both clips: left out
    Box(*outer, "AfterInner", {0, 100, 20, 20});
    Box(scene.Root(), "Unclipped", {300, 0, 50, 50});

    // A masked object's own fill comes before its clip, so a mask cuts its children and not
    // itself. AfterInner stands after Inner's pop and is therefore cut by Outer alone again.
    EXPECT_EQ(Order(), (std::vector<std::string>{"Outer", "[", "Inner", "[", "Row", "]", "AfterInner", "]", "Unclipped"}));
    std::vector<engine::Rect> clips;
    for (const auto& c : list.commands)
        if (c.kind == DrawKind::PushClip) clips.push_back(c.rect);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0], (engine::Rect{0, 100, 200, 300}));
    // Inner reaches from 100 to 300 across, but Outer ends at 200, so 100 pixels of width are
    // left. Its height, 150 to 250, lies wholly inside Outer's 100 to 400 and stays 100. The
    // pushed rectangle is already the intersection, so a renderer can use it as it is.
    EXPECT_EQ(clips[1], (engine::Rect{100, 150, 100, 100}));
}

TEST_F(DrawListTest, CanvasGroupAlphaMultipliesIntoEverythingBelow) {
    Object* fade = Box(scene.Root(), "Fade", {0, 0, 390, 844}, Color{0, 0, 0, 1});
    auto* group = fade->AddComponent<engine::CanvasGroup>();
    group->SetAlpha(0.5f);
    Object* panel = Box(*fade, "Panel", {0, 0, 100, 100}, Color{1, 1, 1, 0.8f});
    panel->AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);
    Object* own = Box(*panel, "OwnGroup", {0, 0, 10, 10});
    auto* ownGroup = own->AddComponent<engine::CanvasGroup>();
    ownGroup->SetAlpha(0.9f);
    ownGroup->SetIgnoreParentGroups(true);

    // Fade has 1 * 0.5. Panel has its colour's 0.8 times both groups, 0.8 * 0.5 * 0.5 = 0.2.
    // OwnGroup ignores the groups above and keeps its own 0.9.
    Build();
    EXPECT_FLOAT_EQ(CommandOf("Fade")->color.a, 0.5f);
    EXPECT_FLOAT_EQ(CommandOf("Panel")->color.a, 0.8f * 0.25f);
    EXPECT_FLOAT_EQ(CommandOf("OwnGroup")->color.a, 0.9f);
    // A group at zero draws nothing itself, yet its subtree still has to be walked, because a
    // group further down may ignore it.
    group->SetAlpha(0);
    Build();
    EXPECT_EQ(CommandOf("Fade"), nullptr) << "a fully faded cover draws nothing";
    EXPECT_NE(CommandOf("OwnGroup"), nullptr);
}

TEST_F(DrawListTest, PicturesKeepTheirProportionsAndMissingOnesShowThePlaceholder) {
    Object* wide = Box(scene.Root(), "Wide", {0, 0, 200, 100});
    auto* image = wide->GetComponent<engine::Image>();
    image->SetSprite(engine::SolidTexture(4, 4, 0xFF0000FF, "red"));
    image->SetPreserveAspect(true);
    image->SetCornerRadius(6);
    Object* broken = Box(scene.Root(), "Broken", {0, 200, 50, 50});
    auto texture = std::make_shared<engine::Texture>();
    // The texture has a size but nothing to show, so the choice of the placeholder cannot rest on
    // the size alone.
    texture->Width = 10;
    texture->Height = 10; // but no pixels
    broken->GetComponent<engine::Image>()->SetSprite(texture);
    scene.Root().CreateChild("NoTexture")->AddComponent<engine::RawImage>();

    Build();
    const DrawCommand* picture = CommandOf("Wide");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->kind, DrawKind::Picture);
    // A square picture in a 200 by 100 box is limited by the height: it becomes 100 by 100 and is
    // centred, with (200 - 100) / 2 = 50 pixels free on each side.
    EXPECT_EQ(picture->rect, (engine::Rect{50, 0, 100, 100}));
    EXPECT_FLOAT_EQ(picture->radius, 6);
    for (const char* name : {"Broken", "NoTexture"}) {
        const DrawCommand* placeholder = CommandOf(name);
        ASSERT_NE(placeholder, nullptr) << name;
        EXPECT_EQ(placeholder->kind, DrawKind::Fill) << name;
        EXPECT_EQ(placeholder->color, theme.placeholder) << name;
    }
}

TEST_F(DrawListTest, TextLinesComeFromTheEngineLayoutAndTruncatedTextIsClippedSideways) {
    Object* label = scene.Root().CreateChild("Label");
    // The box is 120 wide, too narrow for the seven words at size 16, so the text wraps into
    // several lines.
    label->Rect().SetFixed({0, 0}, {20, 40}, {120, 200});
    auto* text = label->AddComponent<engine::Text>("one two three four five six seven", 16);
    text->SetColor(Color{0.2f, 0.3f, 0.4f, 1});
    text->SetBold(true);

    Build();
    const auto& lines = text->Lines();
    ASSERT_GT(lines.size(), 1u) << "wrapped to the width";
    std::vector<const DrawCommand*> drawn;
    for (const auto& c : list.commands)
        if (c.kind == DrawKind::Text) drawn.push_back(&c);
    ASSERT_EQ(drawn.size(), lines.size());
    // Each laid out line becomes one command, with its place and baseline copied over. A renderer
    // that wrapped the text by itself could break it elsewhere than the layout did.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(drawn[i]->text, lines[i].Text);
        EXPECT_FLOAT_EQ(drawn[i]->rect.x, lines[i].X);
        EXPECT_FLOAT_EQ(drawn[i]->baseline, lines[i].Baseline);
        EXPECT_TRUE(drawn[i]->bold);
        EXPECT_FLOAT_EQ(drawn[i]->fontSize, 16);
        EXPECT_EQ(drawn[i]->color, text->GetColor());
    }

    text->SetWrap(false);
    text->SetOverflow(engine::TextOverflow::Truncate);
    // Without wrapping there is one line, and it can run past the box, so it gets a clip around
    // it. Order builds again, which is why list.commands below is the new list.
    EXPECT_EQ(Order(), (std::vector<std::string>{"[", "Label", "]"}));
    // The clip has the label's left edge and width, 20 and 120. Only the sideways extent is
    // checked.
    EXPECT_FLOAT_EQ(list.commands[0].rect.x, 20);
    EXPECT_FLOAT_EQ(list.commands[0].rect.width, 120);
}

TEST_F(DrawListTest, AScrolledListIsDrawnWhereItScrolledToWithoutALayoutOfItsRows) {
    Object* view = Place(scene.Root(), "View", {0, 100, 390, 200});
    view->AddComponent<engine::RectMask>();
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    Object* content = Place(*view, "Content", {0, 100, 390, 1000});
    scroll->SetContent(content);
    Box(*content, "Row", {0, 250, 390, 50});
    Object* label = Place(*content, "Label", {10, 260, 200, 30});
    label->AddComponent<engine::Text>("Row text", 16);
    // The rows are laid out once here, so any layout work counted after the scroll would come from
    // the scroll itself.
    engine::layout::UpdateNow(scene);

    // The position runs from 1 at the top to 0 at the bottom. The content is 1000 high and the
    // view 200, which leaves a range of 800, so 100 pixels down is 1 - 0.125 = 0.875.
    scroll->SetVerticalNormalizedPosition(1 - 100.0f / 800); // 100 pixels down
    engine::layout::UpdateIfDirty(scene);
    // Scrolling must not lay out any row, or a long list would cost more with each frame of a
    // drag.
    EXPECT_EQ(engine::layout::LastPass(scene).NodesLaidOut, 0u);
    // Called directly, because Build would force a full layout and hide a row that only gets to
    // its place through one.
    BuildDrawList(scene, theme, options, list);
    ASSERT_NE(CommandOf("Row"), nullptr);
    // The row was placed at 250 and the content has moved up by 100, so it is drawn at 150. The
    // label's box goes from 260 to 160 in the same way and ends at 190.
    EXPECT_EQ(CommandOf("Row")->rect, (engine::Rect{0, 150, 390, 50}));
    ASSERT_NE(CommandOf("Label"), nullptr);
    EXPECT_GE(CommandOf("Label")->rect.y, 160);
    EXPECT_LT(CommandOf("Label")->rect.y + CommandOf("Label")->rect.height, 190) << "the text moved with its row";
}

TEST_F(DrawListTest, AThinScrollbarShowsWhileTheViewScrollsAndFadesAfter) {
    Object* view = Place(scene.Root(), "View", {0, 100, 390, 200});
    view->AddComponent<engine::Image>()->SetColor(Color::Clear()); // hit by the wheel
    view->AddComponent<engine::RectMask>();
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    Object* content = Place(*view, "Content", {0, 100, 390, 800});
    scroll->SetContent(content);
    Box(*content, "Row", {0, 100, 390, 50});
    // Gives copies of the commands, since every call builds again and pointers from an earlier
    // call would go stale. The bar is known by its red value and not the whole colour, as its
    // alpha changes while it fades.
    auto bars = [&] {
        std::vector<DrawCommand> found;
        for (const auto& c : Build().commands)
            if (c.kind == DrawKind::Fill && c.source == view && c.color.r == theme.scrollbar.r && c.color.a > 0) found.push_back(c);
        return found;
    };
    scene.Tick(1.0 / 60);
    EXPECT_TRUE(bars().empty()) << "nothing before the view has moved";

    // 200 of 800 pixels in view, 300 pixels down: a bar a quarter of the track, half way down it.
    auto& events = engine::EventSystem::Of(scene);
    // The wheel's step is multiplied by the view's sensitivity, so dividing by it makes the move
    // exactly 300 pixels, whatever the sensitivity is.
    events.Wheel({195, 200}, {0, -300.0f / scroll->ScrollSensitivity});
    scene.Tick(1.0 / 60);
    auto shown = bars();
    ASSERT_EQ(shown.size(), 1u);
    const engine::Rect bar = shown[0].rect;
    // Two pixels are kept free at each end, which leaves 196 for the track.
    const float track = 200 - 4;
    // The bar's share of the track is the view's share of the content: 196 * 200 / 800 = 49.
    EXPECT_NEAR(bar.height, track * 200 / 800, 1.0f);
    // The range is 800 - 200 = 600 and 300 of it is scrolled, so the bar has gone half of its free
    // way: 102 + (196 - 49) / 2 = 175.5.
    EXPECT_NEAR(bar.y, 100 + 2 + (track - bar.height) * 300 / 600, 1.0f) << "half way down the range";
    EXPECT_NEAR(bar.x + bar.width, 390 - 2, 0.01f) << "at the right edge";
    EXPECT_LE(bar.width, 4.0f) << "thin";
    EXPECT_EQ(shown[0].color.a, theme.scrollbar.a);

    // It stays a moment, fades, and is gone; the redraws stop with it.
    for (double t = 0; t < engine::ScrollRect::ScrollbarHoldSeconds - 0.05; t += 1.0 / 60) scene.Tick(1.0 / 60);
    ASSERT_EQ(bars().size(), 1u);
    EXPECT_EQ(bars()[0].color.a, theme.scrollbar.a);
    // Twelve more frames are 0.2 seconds, enough to get past the hold and into the fade but not to
    // its end. The thirty after that, half a second, finish it.
    for (int i = 0; i < 12; ++i) scene.Tick(1.0 / 60);
    ASSERT_EQ(bars().size(), 1u);
    EXPECT_LT(bars()[0].color.a, theme.scrollbar.a);
    for (int i = 0; i < 30; ++i) scene.Tick(1.0 / 60);
    EXPECT_TRUE(bars().empty());
    // The tree version goes up when something has to be redrawn. A view that kept raising it after
    // the fade would keep the screen redrawing for nothing.
    const auto version = scene.TreeVersion();
    for (int i = 0; i < 10; ++i) scene.Tick(1.0 / 60);
    EXPECT_EQ(scene.TreeVersion(), version) << "an idle view asks for no frames";

    // A view that moves only sideways (a paged strip) has no bar: once it
    // stops it asks for no more frames.
    scroll->SetDirections(true, false);
    // The content is now 1200 wide in a view of 390, so there is room to move sideways and none is
    // needed downwards.
    content->Rect().SetFixed({0, 0}, {0, 0}, {1200, 200});
    scene.Tick(1.0 / 60);
    // The wheel turns along y only, yet the view can move only along x, so the step is expected to
    // end up in the x offset.
    events.Wheel({195, 200}, {0, -3});
    scene.Tick(1.0 / 60);
    ASSERT_GT(scroll->ScrollOffset().x, 0.0f);
    // One more frame lets the movement come to rest before the version is noted.
    scene.Tick(1.0 / 60);
    const auto still = scene.TreeVersion();
    for (int i = 0; i < 10; ++i) scene.Tick(1.0 / 60);
    EXPECT_EQ(scene.TreeVersion(), still);
    EXPECT_TRUE(bars().empty());
}

TEST_F(DrawListTest, ButtonsLookPressedHoveredAndDisabled) {
    Object* object = Box(scene.Root(), "Button", {100, 100, 100, 40}, Color{0.2f, 0.4f, 0.8f, 1});
    auto* button = object->AddComponent<engine::Button>();
    // The state colours are multiplied into the image's own. Hovered, the red value is 0.2 * 0.9 =
    // 0.18; the normal state leaves the colour as it is.
    engine::ColorBlock colors;
    colors.Highlighted = {0.9f, 0.9f, 0.9f, 1};
    colors.Pressed = {0.5f, 0.5f, 0.5f, 1};
    colors.Disabled = {1, 1, 1, 0.4f};
    button->SetColors(colors);
    auto& events = engine::EventSystem::Of(scene);
    Color base{0.2f, 0.4f, 0.8f, 1};

    Build();
    EXPECT_EQ(CommandOf("Button")->color, base);
    events.PointerMove({150, 120});
    // Pointer events wait in a queue, so a list built before the dispatch would still show the old
    // state.
    events.DispatchQueued();
    Build();
    EXPECT_EQ(CommandOf("Button")->color, base * colors.Highlighted);
    events.PointerDown({150, 120});
    events.DispatchQueued();
    Build();
    EXPECT_EQ(CommandOf("Button")->color, base * colors.Pressed);
    events.PointerUp({150, 120});
    // The button is switched off while the release is still queued, and the pointer stays over it.
    // The disabled colour has to win over the hovered one.
    button->SetInteractable(false);
    events.DispatchQueued();
    Build();
    EXPECT_EQ(CommandOf("Button")->color, base * colors.Disabled);
}

// The object drawn on top at a point, as the list says: the last fill or
// picture of a raycast-target image that covers the point inside its clip.
const Object* TopmostDrawn(const DrawList& list, engine::Vec2 p) {
    // Goes through the list as a renderer would, with a stack of clips. Each pushed clip is
    // already cut to the ones around it, so only the innermost is tested. Texts are passed over,
    // and an object counts with its whole rectangle, even where its picture covers less.
    const Object* top = nullptr;
    std::vector<engine::Rect> clips;
    for (const auto& c : list.commands) {
        if (c.kind == DrawKind::PushClip) clips.push_back(c.rect);
        else if (c.kind == DrawKind::PopClip) clips.pop_back();
        else if (c.kind != DrawKind::Text && c.source->WorldRect().Contains(p) && (clips.empty() || clips.back().Contains(p)))
            top = c.source;
    }
    return top;
}

TEST_F(DrawListTest, WhatIsDrawnOnTopIsWhatThePointerHits) {
    Object* page = Box(scene.Root(), "Page", {0, 0, 390, 844});
    Object* view = Box(*page, "View", {20, 100, 350, 300});
    view->AddComponent<engine::RectMask>();
    // Rows start at 80 and come every 60 pixels, in a view from 100 to 400. Row0 sticks out at the
    // top, Row5 (380 to 430) at the bottom, and Row6 and Row7 lie wholly outside, so points beyond
    // the mask must not find them.
    for (int i = 0; i < 8; ++i) {
        Object* row = Box(*view, "Row" + std::to_string(i), {30, 80.0f + 60.0f * static_cast<float>(i), 330, 50});
        Box(*row, "Thumb" + std::to_string(i), {40, 85.0f + 60.0f * static_cast<float>(i), 40, 40});
    }
    // The header covers the view's first 20 pixels and the toast lies across its lower edge, so
    // the later sibling has to win in both walks.
    Box(*page, "Header", {0, 0, 390, 120});
    Box(scene.Root(), "Toast", {60, 380, 270, 60});
    Object* busy = Box(scene.Root(), "Busy", {0, 600, 390, 244}, Color{0, 0, 0, 0.4f});
    // The alpha comes to 0.4 * 0.5 = 0.2: faint, but still drawn, so it must still catch the
    // pointer.
    busy->AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);

    Build();
    auto& events = engine::EventSystem::Of(scene);
    int compared = 0;
    // The steps give 65 rows of 23 points, 1495 in all. The count at the end makes sure the loops
    // really ran.
    for (float y = 2; y < 844; y += 13)
        for (float x = 2; x < 390; x += 17) {
            engine::Vec2 p{x, y};
            ASSERT_EQ(TopmostDrawn(list, p), events.HitTest(p)) << "at " << x << "," << y;
            ++compared;
        }
    EXPECT_GT(compared, 1000);
}

} // namespace
} // namespace render
