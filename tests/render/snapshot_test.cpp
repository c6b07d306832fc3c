/*
 * Draws small scenes without a window, into a pixel buffer or a PNG, and compares chosen pixels,
 * sizes and counters with expected values. The tests build their trees through the fixture's
 * helpers, which take rectangles in screen pixels and turn them into offsets from the parent.
 * Render then lays the scene out and draws it at a given scale. Pixels are packed as 0xRRGGBBAA,
 * so a shift by 24 leaves the red channel, which is enough to tell black from white.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <map>
#include <set>

#include "engine/assets/Texture.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/text/TextMeasure.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/Text.h"
#include "render/Snapshot.h"
#include "render/Theme.h"

namespace render {
namespace {

using engine::Color;
using engine::Object;

// GoogleTest builds a new fixture for each test, so the scene and the recorded positions start
// afresh every time.
class SnapshotTest : public ::testing::Test {
protected:
    SnapshotTest() { engine::EnsureUi(scene); }

    // A child at a place given in screen pixels (the tests read easier so).
    Object* Place(Object& parent, const std::string& name, engine::Rect r) {
        Object* o = parent.CreateChild(name);
        // A parent made by Place has a recorded position; one without a record, such as the root,
        // counts as standing at (0, 0). So a parent must be placed before its children, and moving
        // it by other means would leave its record stale.
        engine::Vec2 origin = _screenPosition.count(&parent) ? _screenPosition[&parent] : engine::Vec2{};
        // The parent's origin is taken off to get a local offset: Spill at (150, 150) in View at
        // (100, 100) gets (50, 50).
        o->Rect().SetFixed({0, 0}, {r.x - origin.x, r.y - origin.y}, {r.width, r.height});
        _screenPosition[o] = {r.x, r.y};
        return o;
    }
    Object* Box(Object& parent, const std::string& name, engine::Rect r, Color color) {
        Object* o = Place(parent, name, r);
        o->AddComponent<engine::Image>()->SetColor(color);
        return o;
    }
    Object* Label(Object& parent, const std::string& name, engine::Rect r, const std::string& text, float size) {
        Object* o = Place(parent, name, r);
        // InkColumns finds text by its darkness, so the letters must be black on a light ground.
        o->AddComponent<engine::Text>(text, size)->SetColor(Color::Black());
        return o;
    }
    Pixels Render(float scale = 1) {
        engine::layout::UpdateNow(scene);
        Pixels pixels;
        std::string error;
        SnapshotOptions options;
        options.scale = scale;
        // EXPECT rather than ASSERT: a fatal assertion returns without a value and does not
        // compile in a function that returns Pixels. After a failure the caller still gets the
        // buffer as it stands.
        EXPECT_TRUE(RenderToPixels(scene, pixels, &error, options)) << error;
        return pixels;
    }
    // The columns that hold dark (text) pixels in a band of rows.
    static std::pair<int, int> InkColumns(const Pixels& p, int top, int bottom) {
        // Starts as an empty range: a band without ink gives (width, -1), so first is greater than
        // last. The bottom row is not included, while both returned columns are.
        int first = p.width, last = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < p.width; ++x)
                if ((p.At(x, y) >> 24) < 128) first = std::min(first, x), last = std::max(last, x);
        return {first, last};
    }

    // The pointers serve as lookup keys and are not followed.
    std::map<const Object*, engine::Vec2> _screenPosition;
    engine::Scene scene;
};

TEST_F(SnapshotTest, APngOfTheWindowSizeThatShowsSomething) {
    Box(scene.Root(), "Background", {0, 0, 390, 844}, *Color::Parse("#F4F1EC"));
    Box(scene.Root(), "Bar", {40, 400, 310, 12}, *Color::Parse("#2E5E8C"))->GetComponent<engine::Image>()->SetCornerRadius(6);
    Label(scene.Root(), "Name", {0, 300, 390, 60}, "Dunmarel", 32)->GetComponent<engine::Text>()->SetAlignment(engine::HorizontalAlign::Center, engine::VerticalAlign::Middle);

    // The process id keeps test runs side by side from writing to the same file.
    auto path = std::filesystem::temp_directory_path() / ("render_shot_" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(RenderToPng(scene, path.string(), &error)) << error;
    auto picture = engine::LoadPictureFile(path.string());
    // Removed before the check, so a picture that fails to load leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width, 390);
    EXPECT_EQ(picture->Height, 844);
    std::set<std::uint32_t> colours;
    // Four bytes make a pixel, and the alpha byte is left out of the colour. A blank picture would
    // give a single colour.
    for (std::size_t i = 0; i + 3 < picture->Rgba.size(); i += 4)
        colours.insert(std::uint32_t{picture->Rgba[i]} << 16 | std::uint32_t{picture->Rgba[i + 1]} << 8 | picture->Rgba[i + 2]);
    EXPECT_GT(colours.size(), 10u) << "background, bar and anti-aliased text";

    EXPECT_FALSE(RenderToPng(scene, "/nonexistent-folder/shot.png", &error));
    EXPECT_NE(error.find("/nonexistent-folder/shot.png"), std::string::npos);
}

TEST_F(SnapshotTest, PixelsShowColourAlphaClipsAndRoundCorners) {
    Box(scene.Root(), "White", {0, 0, 390, 844}, Color::White());
    Box(scene.Root(), "Red", {10, 10, 50, 50}, Color::Red());
    Object* view = Box(scene.Root(), "View", {100, 100, 100, 100}, Color{0, 0, 1, 1});
    view->AddComponent<engine::RectMask>();
    // Spill reaches from 150 to 350 but View ends at 200, so only its part from 150 to 200 may
    // show.
    Box(*view, "Spill", {150, 150, 200, 200}, Color{0, 1, 0, 1});
    Box(scene.Root(), "Round", {10, 300, 100, 100}, Color::Black())->GetComponent<engine::Image>()->SetCornerRadius(30);
    Object* cover = Box(scene.Root(), "Cover", {0, 600, 390, 244}, Color::Black());
    cover->AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);

    Pixels p = Render();
    EXPECT_EQ(p.At(30, 30), 0xFF0000FFu);
    EXPECT_EQ(p.At(175, 175), 0x00FF00FFu) << "inside the view";
    EXPECT_EQ(p.At(120, 120), 0x0000FFFFu);
    EXPECT_EQ(p.At(250, 250), 0xFFFFFFFFu) << "clipped at the view's edge";
    EXPECT_EQ(p.At(60, 350), 0x000000FFu);
    // The corner's arc has its centre at (40, 330) and a radius of 30; this point is about 40 px
    // away, so the white ground shows.
    EXPECT_EQ(p.At(12, 302), 0xFFFFFFFFu) << "the corner is cut round";
    EXPECT_EQ(p.At(12, 350), 0x000000FFu) << "the edge between the corners is straight";
    std::uint32_t grey = p.At(200, 700);
    EXPECT_NEAR(static_cast<int>(grey >> 24), 128, 2) << "half of black over white";

    // Logical places double at scale 2: the red box from 10 to 60 now covers 20 to 120, so 118 is
    // inside and 121 outside.
    Pixels sharp = Render(2);
    EXPECT_EQ(sharp.width, 780);
    EXPECT_EQ(sharp.height, 1688);
    EXPECT_EQ(sharp.At(60, 60), 0xFF0000FFu);
    EXPECT_EQ(sharp.At(118, 118), 0xFF0000FFu);
    EXPECT_EQ(sharp.At(121, 121), 0xFFFFFFFFu) << "the red box ends at 60 logical pixels";
}

TEST_F(SnapshotTest, TheFocusRingIsARoundedFrameThatLeavesTheControlAndItsGapAlone) {
    Box(scene.Root(), "White", {0, 0, 390, 844}, Color::White());
    Object* object = Box(scene.Root(), "Button", {100, 100, 200, 60}, Color::Black());
    object->GetComponent<engine::Image>()->SetCornerRadius(12);
    auto* button = object->AddComponent<engine::Button>();
    engine::EventSystem::Of(scene).SetFocus(button, true);
    Theme theme;
    // The sample points below are worked out from these two values, so the test stops here if the
    // theme changes. With the control's top at 100, the gap takes rows 98 and 99 and the ring rows
    // 96 and 97.
    ASSERT_EQ(theme.focusRingGap, 2);
    ASSERT_EQ(theme.focusRingWidth, 2);
    const std::uint32_t ring = 0x1A5ED9FFu; // the theme's ring colour

    Pixels p = Render();
    // Compares red, green and blue with a tolerance of 3 levels each; the shifts start at 8 to
    // skip alpha.
    auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift = 8; shift < 32; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 3) return false;
        return true;
    };
    EXPECT_TRUE(near(p.At(200, 96), ring)) << std::hex << p.At(200, 96) << ": the top edge, 4 px above the control";
    EXPECT_TRUE(near(p.At(96, 130), ring)) << std::hex << p.At(96, 130);
    EXPECT_TRUE(near(p.At(200, 163), ring)) << std::hex << p.At(200, 163);
    EXPECT_EQ(p.At(200, 98), 0xFFFFFFFFu) << "the gap";
    EXPECT_EQ(p.At(200, 101), 0x000000FFu) << "the control";
    EXPECT_EQ(p.At(97, 97), 0xFFFFFFFFu) << "the corner is round, not square";
    EXPECT_EQ(p.At(200, 92), 0xFFFFFFFFu) << "nothing beyond the ring";
}

TEST_F(SnapshotTest, AnUnchangedLabelIsRasterisedOnce) {
    Box(scene.Root(), "White", {0, 0, 390, 844}, Color::White());
    auto* text = Label(scene.Root(), "Greeting", {10, 10, 370, 30}, "Welcome back, the cache counts me", 18)->GetComponent<engine::Text>();
    Label(scene.Root(), "Twin", {10, 100, 370, 30}, "Welcome back, the cache counts me", 18);

    Render();
    // The counter is a running total, so the checks compare it with its value after the first
    // frame.
    long long first = OffscreenCounters().textRasterisations;
    for (int frame = 0; frame < 20; ++frame) Render();
    EXPECT_EQ(OffscreenCounters().textRasterisations, first) << "twenty more frames of the same labels";
    text->SetColor(Color::Red());
    Render();
    EXPECT_EQ(OffscreenCounters().textRasterisations, first) << "a colour change only tints";
    // Two frames follow, so a total of one more shows that the second frame reused the new raster.
    text->SetText("Something else");
    Render();
    Render();
    EXPECT_EQ(OffscreenCounters().textRasterisations, first + 1) << "a new text is rasterised once";
}

TEST_F(SnapshotTest, DrawnTextAgreesWithTheEngineMeasurement) {
    Box(scene.Root(), "White", {0, 0, 390, 844}, Color::White());
    struct Case {
        const char* text;
        float size;
        bool bold;
    };
    const Case cases[] = {
        {"Sign in with your e-mail", 14, false},
        {"WAVE AVATAR Tyrol", 21, true},
        {"Grüße aus Köln: €10,99", 16, false},
        {"The quick brown fox jumps", 28, false},
    };
    // Labels are 50 px high and start 60 px apart, so the bands scanned below never overlap.
    float y = 10;
    std::vector<engine::Text*> texts;
    for (const auto& c : cases) {
        auto* t = Label(scene.Root(), c.text, {20, y, 360, 50}, c.text, c.size)->GetComponent<engine::Text>();
        t->SetBold(c.bold);
        // Keeps each text on one line, as the ink is compared with the width of a single line.
        t->SetWrap(false);
        texts.push_back(t);
        y += 60;
    }
    Pixels p = Render();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        int top = 10 + static_cast<int>(i) * 60;
        auto [first, last] = InkColumns(p, top, top + 50);
        float measured = engine::text::MeasureWidth(cases[i].text, cases[i].size, cases[i].bold);
        // Ink starts and ends within a glyph's side bearing of the measured advance.
        EXPECT_NEAR(first, 20, 3) << cases[i].text;
        // The last column is inclusive, hence the 1, and 20 is the label's left edge: ink ending
        // in column 169 is 150 px wide.
        EXPECT_NEAR(static_cast<float>(last + 1 - 20), measured, 3.0f) << cases[i].text;
    }
}

} // namespace
} // namespace render
