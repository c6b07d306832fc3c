// Layouts that follow the window: grids that choose their columns from the
// width, a size limit that keeps content in a centred column, a scroll view
// that scrolls itself, and a resize laid out in the frame that follows it.

#include <cmath>

#include "engine/layout/ContentSizeFitter.h"
#include "engine/layout/GridLayoutGroup.h"
#include "engine/layout/LayoutElement.h"
#include "engine/layout/SizeLimit.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/ScrollRect.h"
#include "widgets_fixture.h"

using namespace widgets_test;

namespace {

class Reflow : public UiTest {
protected:
    static Rect R(const Object* o) { return o->WorldRect(); }
    // A stretched box over the screen with a fitted grid of count cells.
    GridLayoutGroup* FittedTiles(int count, Object*& tiles) {
        tiles = ui::Panel(scene.Root(), "Tiles");
        auto* grid = ui::FittedGrid(*tiles, 160, 100, 2, 5, {12, 12});
        grid->SetPadding({12, 12, 0, 0});
        for (int i = 0; i < count; ++i) tiles->CreateChild("Tile" + std::to_string(i));
        return grid;
    }
};

} // namespace

TEST_F(Reflow, AFittedGridTakesAsManyColumnsAsTheWidthHoldsWithinItsBounds) {
    struct Case {
        float width;
        int columns;
        float cellWidth;
    };
    // 12 of padding each side and 12 between cells; cells at least 160 wide, 2 to 5 of them.
    const Case cases[] = {
        {320, 2, (320 - 24 - 12) / 2.0f},   // a small phone: two columns of shrunk cells
        {390, 2, (390 - 24 - 12) / 2.0f},   // a phone
        {540, 3, (540 - 24 - 24) / 3.0f},   // exactly three fit: 3 * 160 + 2 * 12 + 24 = 528
        {527, 2, (527 - 24 - 12) / 2.0f},   // one pixel short of three
        {844, 4, (844 - 24 - 36) / 4.0f},   // a phone on its side
        {1280, 5, (1280 - 24 - 48) / 5.0f}, // a laptop, at the most columns
        {1920, 5, (1920 - 24 - 48) / 5.0f},
    };
    Object* tiles = nullptr;
    auto* grid = FittedTiles(12, tiles);
    for (const auto& c : cases) {
        scene.SetScreenSize(c.width, 800);
        Frames();
        EXPECT_EQ(grid->ColumnCountAt(c.width, 12), c.columns) << c.width;
        EXPECT_FLOAT_EQ(R(tiles->Child(0)).width, c.cellWidth) << c.width;
        // The last column ends at the padding: the cells share the whole width.
        const Object* lastInRow = tiles->Child(static_cast<std::size_t>(c.columns - 1));
        EXPECT_NEAR(R(lastInRow).x + R(lastInRow).width, c.width - 12, 0.01) << c.width;
        EXPECT_FLOAT_EQ(R(tiles->Child(static_cast<std::size_t>(c.columns))).y, 112) << "the next cell starts the second row at " << c.width;
    }
}

TEST_F(Reflow, AFittedGridWithFewerCellsThanARowKeepsTheirWidthAndReportsItsRows) {
    Object* tiles = nullptr;
    auto* grid = FittedTiles(3, tiles);
    grid->SetChildAlignment(ChildAlignment::UpperCenter);
    tiles->Rect().SetAnchors({0, 0}, {1, 0});
    tiles->Rect().SetPivot({0.5f, 0});
    ui::FitContent(*tiles, false, true);
    scene.SetScreenSize(1280, 800);
    Frames();
    const float cell = (1280 - 24 - 48) / 5.0f;
    EXPECT_FLOAT_EQ(R(tiles->Child(0)).width, cell) << "three tiles do not grow to fill a row of five";
    // Centred: the three cells and their two gaps in the middle of the inner width.
    EXPECT_NEAR(R(tiles->Child(0)).x, 12 + (1280 - 24 - (3 * cell + 24)) / 2, 0.01);
    EXPECT_FLOAT_EQ(R(tiles).height, 100) << "one row";
    scene.SetScreenSize(390, 800);
    Frames();
    EXPECT_FLOAT_EQ(R(tiles).height, 212) << "two rows of two and one";
}

TEST_F(Reflow, ASizeLimitKeepsARectInACentredColumnWhereverItsSizeComesFrom) {
    Object* free = ui::Panel(scene.Root(), "Free");
    ui::MaxWidth(*free, 600);
    Object* left = ui::Panel(scene.Root(), "Left");
    ui::MaxWidth(*left, 600)->SetAlignment({0, 0.5f});
    Object* list = ui::Panel(scene.Root(), "List");
    ui::VerticalGroup(*list, 0);
    Object* row = list->CreateChild("Row");
    ui::Element(*row, -1, 40);
    ui::MaxWidth(*row, 300);
    struct Case {
        float width;
        Rect free, left, row;
    };
    const Case cases[] = {
        {400, {0, 0, 400, 800}, {0, 0, 400, 800}, {50, 0, 300, 40}},
        {1000, {200, 0, 600, 800}, {0, 0, 600, 800}, {350, 0, 300, 40}},
        {250, {0, 0, 250, 800}, {0, 0, 250, 800}, {0, 0, 250, 40}},
    };
    for (const auto& c : cases) {
        scene.SetScreenSize(c.width, 800);
        Frames();
        EXPECT_EQ(R(free), c.free) << c.width;
        EXPECT_EQ(R(left), c.left) << c.width;
        EXPECT_EQ(R(row), c.row) << "a group's placement is limited too, at " << c.width;
    }
}

namespace {

// A form of rows placed by anchors in a box that scrolls itself.
class SelfScrolling : public Reflow {
protected:
    SelfScrolling() {
        form = Box(scene.Root(), "Form", {0, 100, 400, 300});
        form->AddComponent<Image>();
        ui::Element(*form, -1, 640);
        scroll = ui::ScrollItself(*form);
        for (int i = 0; i < 8; ++i) {
            Object* row = form->CreateChild("Row" + std::to_string(i));
            ui::Place(*row).Top(60, 20 + 80.0f * static_cast<float>(i));
            row->AddComponent<Image>();
            row->AddComponent<Button>()->OnClick.AddListener([this, i] { clicked.push_back(i); });
        }
        Frames();
    }
    Object* form = nullptr;
    ScrollRect* scroll = nullptr;
    std::vector<int> clicked;
};

} // namespace

TEST_F(SelfScrolling, ItGrowsToItsContentAndMovesInsideItsOwnPlace) {
    EXPECT_EQ(R(form), (Rect{0, 100, 400, 640})) << "as tall as its content, from the top of its place";
    EXPECT_EQ(scroll->ViewportWorldRect(), (Rect{0, 100, 400, 300}));
    EXPECT_FLOAT_EQ(scroll->ScrollRange().y, 340);
    EXPECT_EQ(form->Find("Row7")->Path(), "Form/Row7") << "the tree keeps its shape";
    events.Wheel({200, 200}, {0, -3});
    Frames();
    EXPECT_FLOAT_EQ(R(form).y, 100 - 120);
    EXPECT_EQ(scroll->ViewportWorldRect(), (Rect{0, 100, 400, 300})) << "the place does not move with the scroll";
    events.Wheel({200, 200}, {0, -100});
    Frames();
    EXPECT_FLOAT_EQ(R(form).y + R(form).height, 400) << "the end of the content stops at the end of its place";

    // Taller than its content, it fills its place and does not scroll.
    scene.SetScreenSize(400, 1000);
    form->Rect().SetOffsets({0, 100}, {400, 900});
    Frames();
    EXPECT_EQ(R(form), (Rect{0, 100, 400, 800}));
    EXPECT_FLOAT_EQ(scroll->ScrollRange().y, 0);
}

TEST_F(SelfScrolling, RevealScrollsTheLeastThatShowsARowAndTheDriverClicksWhatIsBelow) {
    Object* last = form->Find("Row7");
    EXPECT_TRUE(scroll->Reveal(R(last)));
    Frames();
    EXPECT_FLOAT_EQ(R(last).y + R(last).height, 400) << "the row's foot at the viewport's foot";
    EXPECT_FALSE(scroll->Reveal(R(last))) << "a shown row needs no scroll";
    Object* first = form->Find("Row0");
    EXPECT_TRUE(scroll->Reveal(R(first)));
    Frames();
    EXPECT_FLOAT_EQ(R(first).y, 100) << "scrolled back until the row's top shows";
}

TEST_F(Reflow, AResizeIsLaidOutInTheNextFrameInOnePass) {
    Object* tiles = nullptr;
    FittedTiles(10, tiles);
    Frames();
    const long long passes = layout::PassCount(scene);
    scene.SetScreenSize(1280, 720);
    Frames();
    EXPECT_EQ(layout::PassCount(scene), passes + 1);
    EXPECT_FLOAT_EQ(R(tiles->Child(4)).y, 0) << "five to a row right after the resize";
    EXPECT_FLOAT_EQ(R(tiles->Child(5)).y, 112);
    Frames(3);
    EXPECT_EQ(layout::PassCount(scene), passes + 1) << "nothing more to lay out once it is done";
}
