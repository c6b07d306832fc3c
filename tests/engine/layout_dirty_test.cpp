// What a change lays out again: a change is laid out from its layout root
// (the nearest ancestor whose rect does not follow from it), and a scroll
// only moves its content by a translation.

#include "widgets_fixture.h"

#include "engine/layout/GridLayoutGroup.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/PagedScrollView.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollRect.h"

using namespace widgets_test;

namespace {

// A scroll view at (0, 100) of 400 x 300 over a grid of tiles two to a row,
// 200 x 100 each; a tile is a picture with a caption below it.
class TileList : public UiTest {
protected:
    // Builds the view and runs frames, so that the pass a test looks at later is the one its own
    // change caused. The height follows from the count: 20 tiles make 10 rows of 100, or 1,000.
    void Build(int tiles) {
        Object* view = Box(scene.Root(), "View", {0, 100, 400, 300});
        view->AddComponent<Image>()->SetColor(Color::Clear());
        scroll = view->AddComponent<ScrollRect>();
        Object* viewport = ui::Panel(*view, "Viewport");
        viewport->AddComponent<RectMask>();
        content = viewport->CreateChild("Content");
        // The content spans the viewport's width and hangs from its top edge; with the pivot at
        // the top left, added rows extend it downwards only.
        content->Rect().SetAnchors({0, 0}, {1, 0});
        content->Rect().SetPivot({0, 0});
        ui::Grid(*content, {200, 100}, 2);
        ui::FitContent(*content, false, true);
        scroll->SetViewport(viewport);
        scroll->SetContent(content);
        for (int i = 0; i < tiles; ++i) {
            Object* tile = ui::Panel(*content, "Tile" + std::to_string(i), Color::White());
            Text* caption = ui::Text(*tile, "Caption", "Tile " + std::to_string(i));
            ui::Place(*caption->GetObject()).Bottom(20);
        }
        Frames();
    }
    Object* Tile(int i) const { return content->Child(static_cast<std::size_t>(i)); }
    Text* Caption(int i) const { return Tile(i)->Find("Caption")->GetComponent<Text>(); }
    // Objects in the layout pass per tile: the tile and its caption.
    static constexpr std::size_t NodesPerTile = 2;

    ScrollRect* scroll = nullptr;
    Object* content = nullptr;
};

} // namespace

// The parameter is the number of tiles.
class ScrollStep : public TileList, public ::testing::WithParamInterface<int> {};

TEST_P(ScrollStep, LaysOutNothingWhateverTheLengthOfTheList) {
    Build(GetParam());
    Rect before = Tile(5)->WorldRect();
    events.Wheel({200, 200}, {0, -1}); // one step of 40 pixels down
    Frames();
    EXPECT_EQ(layout::LastPass(scene).NodesLaidOut, 0u);
    EXPECT_EQ(layout::LastPass(scene).ContentsMoved, 1u);
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 40);
    EXPECT_EQ(Tile(5)->WorldRect(), before.Moved({0, -40})) << "moved, and the same size";
    // The caption is 20 high at the bottom of a tile of 100, so it starts 80 below the tile's top.
    EXPECT_EQ(Tile(5)->Find("Caption")->WorldRect().y, before.y - 40 + 80);
}

// Ten tiles make 500 of content in a view of 300, enough room for a step of 40. With 400 tiles the
// counts must be the same, which shows that the cost does not grow with the list.
INSTANTIATE_TEST_SUITE_P(Tiles, ScrollStep, ::testing::Values(10, 400));

TEST_F(TileList, AfterAScrollThePointerAndTheDrawingFindTheTilesWhereTheyNowAre) {
    Build(20);
    scroll->SetVerticalNormalizedPosition(0); // to the end: 1,000 of content in 300 of view
    Frames();
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 700);
    // The last row (tiles 18 and 19) now fills the bottom of the view.
    EXPECT_EQ(Tile(19)->WorldRect(), (Rect{200, 300, 200, 100}));
    EXPECT_EQ(events.HitTest({300, 350}), Tile(19));
    // A point at y 150 is 50 into the view, and with 700 scrolled away 750 into the content. That
    // is row 7, which holds tiles 14 and 15.
    EXPECT_EQ(events.HitTest({300, 150}), Tile(15));
    EXPECT_EQ(events.HitTest({100, 150}), Tile(14)) << "where tile 0 was before the scroll";

    // What is laid out again after the scroll keeps the scroll.
    Caption(19)->SetFontSize(30);
    Frames();
    EXPECT_EQ(layout::LastPass(scene).NodesLaidOut, 1u) << "a caption's size changes no other rect";
    // The tile's top is at 300 with the scroll counted in, and the caption starts 80 below it;
    // without the scroll it would be at 1,080.
    EXPECT_EQ(Caption(19)->GetObject()->WorldRect(), (Rect{200, 380, 200, 20}));
}

TEST_F(TileList, AChangeInsideATileLaysOutThatTileAndAChangeOfTilesTheList) {
    Build(12);
    Rect third = Tile(3)->WorldRect();
    // The tile now asks for 150 x 150, but the grid gives out cells of 200 x 100 without asking
    // its tiles, so the change stops at the tile.
    ui::Element(*Tile(3), 150, 150);
    Frames();
    EXPECT_EQ(layout::LastPass(scene).NodesLaidOut, NodesPerTile) << "cells of one size: the grid does not follow its tiles";
    EXPECT_EQ(Tile(3)->WorldRect(), third) << "and the tile keeps its cell";

    Rect second = Tile(2)->WorldRect(), fifth = Tile(5)->WorldRect();
    Tile(2)->SetActive(false);
    Frames();
    // Hiding a tile shifts the others, so the grid has to be laid out: the content and 11 tiles
    // with their captions make 23.
    EXPECT_EQ(layout::LastPass(scene).NodesLaidOut, 1 + 11 * NodesPerTile) << "the content and the tiles still shown";
    EXPECT_EQ(Tile(3)->WorldRect(), second) << "each tile after the hidden one moved up a cell";
    EXPECT_EQ(Tile(6)->WorldRect(), fifth);
    // Eleven tiles still need six rows, the last one half filled, so the height stays at 600.
    EXPECT_FLOAT_EQ(content->WorldRect().height, 600);
}

TEST_F(TileList, RowsAddedAndAScrollToTheEndInOneFrameEndAtTheNewEnd) {
    Build(10); // 500 of content, 200 to scroll
    for (int i = 10; i < 16; ++i) ui::Panel(*content, "Tile" + std::to_string(i), Color::White());
    // The end is asked for before the new rows are laid out. Sixteen tiles make 800 of content and
    // so 500 to scroll; an offset worked out at once from the old height would stop at 200.
    scroll->SetVerticalNormalizedPosition(0);
    Frames();
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 500);
    EXPECT_FLOAT_EQ(content->WorldRect().y + content->WorldRect().height, 400) << "the content's end at the view's end";
}

TEST_F(TileList, ATranslationLeavesWithTheScrollViewThatMadeIt) {
    Build(10);
    scroll->SetVerticalNormalizedPosition(0);
    Frames();
    Object* moved = Tile(9);
    // Tile 9 is in row 4, 400 into the content, and the scroll of 200 takes it up to 300.
    EXPECT_FLOAT_EQ(moved->WorldRect().y, 100 + 400 - 200);
    moved->SetParent(&scene.Root());
    // The new rect is at the origin, so a translation left over from the old parent would show as
    // a y of -200.
    moved->Rect().SetFixed({0, 0}, {0, 0}, {50, 50});
    Frames();
    EXPECT_EQ(moved->WorldRect(), (Rect{0, 0, 50, 50})) << "out of the scrolled content";

    scroll->SetEnabled(false);
    Frames();
    EXPECT_FLOAT_EQ(content->WorldRect().y, 100) << "a disabled scroll view moves nothing";
}

TEST_F(UiTest, AChangeClimbsThroughGroupsThatSizeByTheirChildren) {
    Object* column = Box(scene.Root(), "Column", {0, 0, 300, 0});
    // The column takes its rows' heights and the fitter below makes its own height their sum. A
    // row's change therefore reaches the column, which is what the test needs.
    ui::VerticalGroup(*column)->SetChildControlSize(true, true);
    ui::FitContent(*column, false, true);
    std::vector<Text*> rows;
    for (int i = 0; i < 3; ++i) {
        rows.push_back(ui::Text(*column, "Row" + std::to_string(i), "short"));
        rows.back()->SetWrap(true);
    }
    Box(scene.Root(), "Aside", {300, 0, 100, 100});
    Frames();
    float lineHeight = rows[0]->GetObject()->WorldRect().height;

    rows[1]->SetText("a row long enough to wrap onto more than one line in three hundred pixels of width");
    Frames();
    EXPECT_EQ(layout::LastPass(scene).NodesLaidOut, 4u) << "the column and its rows, not the aside";
    Rect grown = rows[1]->GetObject()->WorldRect();
    EXPECT_GT(grown.height, lineHeight);
    EXPECT_FLOAT_EQ(rows[2]->GetObject()->WorldRect().y, grown.y + grown.height) << "the row below made room";
    // Two rows keep a single line and there is no spacing, so the three heights add up exactly.
    EXPECT_FLOAT_EQ(column->WorldRect().height, 2 * lineHeight + grown.height);
}

TEST_F(UiTest, RectSettersMarkOnlyWhatTheyChange) {
    Object* a = Box(scene.Root(), "A", {10, 10, 100, 100});
    Box(scene.Root(), "B", {200, 10, 100, 100});
    Frames();
    long long passes = layout::PassCount(scene);
    // These are the values the box was made with, so the setters must notice that nothing differs
    // and ask for no pass.
    a->Rect().SetFixed({0, 0}, {10, 10}, {100, 100});
    a->Rect().SetPivot(a->Rect().Pivot());
    Frames();
    EXPECT_EQ(layout::PassCount(scene), passes) << "the same values change nothing";

    // The left edge stays at 10 and the right one goes to 130, giving a width of 120; the bottom
    // at 110 is where it already was.
    a->Rect().SetOffsetMax({130, 110});
    Frames();
    EXPECT_EQ(layout::PassCount(scene), passes + 1);
    EXPECT_EQ(layout::LastPass(scene).NodesLaidOut, 1u);
    EXPECT_EQ(a->WorldRect(), (Rect{10, 10, 120, 100}));
}

TEST_F(UiTest, NestedScrollViewsAddTheirTranslations) {
    auto* outer = ui::ScrollView(scene.Root(), "Outer");
    ui::Place(*outer->GetObject()).Fixed({0, 0}, {0, 0}, {400, 400});
    ui::Element(*ui::Panel(*outer->Content(), "Header", Color::White()), -1, 100);
    Object* holder = ui::Panel(*outer->Content(), "Holder");
    ui::Element(*holder, -1, 200);
    auto* paged = ui::PagedView(*holder, "Pages");
    // With no duration the page change is complete after the frames below, not part of the way
    // through an animation.
    paged->PageDuration = 0;
    for (int i = 0; i < 3; ++i) ui::Panel(*paged->Content(), "Page" + std::to_string(i), Color::White());
    // Header, holder and five rows make 800 of content in a view of 400, so the wheel has room to
    // scroll.
    for (int i = 0; i < 5; ++i) ui::Element(*ui::Panel(*outer->Content(), "Row" + std::to_string(i), Color::White()), -1, 100);
    Frames();
    Object* page = paged->Content()->Child(1);
    // The second page starts one page width to the right, at 400, and below the header of 100.
    EXPECT_EQ(page->WorldRect(), (Rect{400, 100, 400, 200}));

    // The pointer is over the header, outside the paged view, so the outer view takes the step and
    // y goes from 100 to 60.
    events.Wheel({200, 50}, {0, -1});
    Frames();
    EXPECT_EQ(layout::LastPass(scene).NodesLaidOut, 0u);
    EXPECT_EQ(page->WorldRect(), (Rect{400, 60, 400, 200}));
    paged->GoToPage(1);
    Frames();
    EXPECT_EQ(layout::LastPass(scene).NodesLaidOut, 0u);
    // Only the pages move this time. The page's x goes from 400 to 0 while its y keeps the 60 from
    // the outer scroll, so the two shifts add up.
    EXPECT_EQ(layout::LastPass(scene).ContentsMoved, 1u);
    EXPECT_EQ(page->WorldRect(), (Rect{0, 60, 400, 200}));
    EXPECT_EQ(events.HitTest({200, 200}), page);
}
