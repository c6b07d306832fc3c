/*
 * Builds small trees of objects with layout groups and fitters, runs frames so that the layout is
 * worked out, and compares the resulting world rects with sums done by hand. Rects count y
 * downwards from the top. Several tests then change a setting and run frames again, which checks
 * that the layout follows the change and not only the first build.
 */
#include "widgets_fixture.h"

#include <cmath>

#include "engine/layout/AspectRatioFitter.h"
#include "engine/layout/ContentSizeFitter.h"
#include "engine/layout/GridLayoutGroup.h"
#include "engine/layout/LayoutElement.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/widgets/Builders.h"

using namespace widgets_test;

namespace {

class Groups : public UiTest {
protected:
    // Makes a child that has no size of its own but asks the group for one through a layout
    // element. A size of -1 means no request on that axis.
    Object* Row(Object& parent, std::string name, float preferredWidth, float preferredHeight, float flexibleWidth = -1) {
        Object* o = parent.CreateChild(std::move(name));
        ui::Element(*o, preferredWidth, preferredHeight, flexibleWidth);
        return o;
    }
    static Rect R(const Object* o) { return o->WorldRect(); }
};

} // namespace

TEST_F(Groups, VerticalGroupStacksWithPaddingAndSpacingAndFillsTheWidth) {
    Object* list = Box(scene.Root(), "List", {0, 100, 300, 400});
    // The padding takes 10 at the left, 10 at the right and 20 at the top. A is thus 300 - 20 =
    // 280 wide and starts at 100 + 20 = 120; B starts at 120 + 20 + 5 = 145.
    ui::VerticalGroup(*list, 5, {10, 10, 20, 0});
    Object* a = Row(*list, "A", -1, 20);
    Object* b = Row(*list, "B", -1, 30);
    Object* hidden = Row(*list, "Hidden", -1, 500);
    hidden->SetActive(false);
    Object* free = Row(*list, "Free", -1, 10);
    free->GetComponent<LayoutElement>()->SetIgnoreLayout(true);
    free->Rect().SetFixed({0, 0}, {0, 0}, {7, 7});
    Frames();
    EXPECT_EQ(R(a), (Rect{10, 120, 280, 20}));
    EXPECT_EQ(R(b), (Rect{10, 145, 280, 30})) << "inactive children take no room";
    EXPECT_EQ(R(free), (Rect{0, 100, 7, 7})) << "a child ignoring layout keeps its own rect";
}

TEST_F(Groups, AlignmentPlacesFixedSizeChildrenInsideTheSpareSpace) {
    struct Case {
        ChildAlignment alignment;
        float firstX, firstY;
    };
    // Two 50x20 children with 10 between them in a 200x100 box: 110 wide in all.
    const Case cases[] = {{ChildAlignment::UpperLeft, 0, 0},      {ChildAlignment::MiddleCenter, 45, 40},
                          {ChildAlignment::LowerRight, 90, 80},   {ChildAlignment::UpperRight, 90, 0},
                          {ChildAlignment::MiddleLeft, 0, 40},    {ChildAlignment::LowerCenter, 45, 80}};
    for (auto& c : cases) {
        Object* box = Box(scene.Root(), "Box", {0, 0, 200, 100});
        auto* group = box->AddComponent<HorizontalLayoutGroup>();
        // With control of size and forced expansion both off, the children keep their 50x20 and
        // the alignment alone decides where the spare space goes. MiddleCenter leaves (200 - 110)
        // / 2 = 45 at the left and (100 - 20) / 2 = 40 above.
        group->SetChildControlSize(false, false);
        group->SetChildForceExpand(false, false);
        group->SetSpacing(10);
        group->SetChildAlignment(c.alignment);
        Object* first = Box(*box, "First", {0, 0, 50, 20});
        Object* second = Box(*box, "Second", {0, 0, 50, 20});
        Frames();
        EXPECT_EQ(R(first), (Rect{c.firstX, c.firstY, 50, 20})) << static_cast<int>(c.alignment);
        EXPECT_EQ(R(second).x, c.firstX + 60);
        Destroy(box);
    }
}

TEST_F(Groups, SpareSpaceGoesByFlexibleSizeAndShortageShrinksTowardsMinimum) {
    Object* bar = Box(scene.Root(), "Bar", {0, 0, 400, 50});
    ui::HorizontalGroup(*bar);
    // Both prefer a width of 0, so all 400 is spare and is shared 1 to 3: 100 and 300.
    Object* a = Row(*bar, "A", 0, -1, 1);
    Object* b = Row(*bar, "B", 0, -1, 3);
    Frames();
    EXPECT_FLOAT_EQ(R(a).width, 100);
    EXPECT_FLOAT_EQ(R(b).width, 300);
    EXPECT_FLOAT_EQ(R(b).x, 100);
    EXPECT_FLOAT_EQ(R(a).height, 50) << "stretched across by the group";

    // Not enough room: sizes go from preferred towards minimum, evenly.
    for (Object* o : {a, b}) {
        // Takes the flexible sizes away, so only minimum and preferred widths count. Together they
        // prefer 500 and need at least 100; the 400 available lies three quarters of the way up,
        // which gives each 50 + 0.75 * 200 = 200.
        o->GetComponent<LayoutElement>()->SetFlexibleSize(-1, -1);
        o->GetComponent<LayoutElement>()->SetMinSize(50, -1);
        o->GetComponent<LayoutElement>()->SetPreferredSize(250, -1);
    }
    Frames();
    EXPECT_FLOAT_EQ(R(a).width, 200);
    EXPECT_FLOAT_EQ(R(b).width, 200);
}

TEST_F(Groups, GridFillsRowsOfFixedColumnsAndReportsItsHeight) {
    Object* grid = scene.Root().CreateChild("Tiles");
    // Anchored across the top of the parent, the grid takes its width from there, while its height
    // is left to the fitter.
    grid->Rect().SetAnchorMin({0, 0});
    grid->Rect().SetAnchorMax({1, 0});
    grid->Rect().SetPivot({0.5f, 0});
    ui::Grid(*grid, {100, 50}, 3, {10, 10});
    ui::FitContent(*grid, false, true);
    std::vector<Object*> tiles;
    for (int i = 0; i < 7; ++i) tiles.push_back(grid->CreateChild("Tile" + std::to_string(i)));
    Frames();
    // Tile 4 is in the second column of the second row: x = 100 + 10 and y = 50 + 10. Tile 6
    // starts the third row at 2 * 60 = 120.
    EXPECT_EQ(R(tiles[4]), (Rect{110, 60, 100, 50}));
    EXPECT_EQ(R(tiles[6]), (Rect{0, 120, 100, 50}));
    // Three rows of 50 and two gaps of 10; the last row counts in full though it holds one tile.
    EXPECT_FLOAT_EQ(R(grid).height, 170);
    grid->GetComponent<GridLayoutGroup>()->SetChildAlignment(ChildAlignment::UpperCenter);
    Frames();
    // Three columns and two gaps take 320 of the 400, so half of the remaining 80 lies to the
    // left.
    EXPECT_FLOAT_EQ(R(tiles[0]).x, (400 - 320) / 2.0f);
}

TEST_F(Groups, ContentSizeFitterFollowsTextAndGrowsAListOfWrappedRows) {
    // Starts with no size at all, so whatever width and height it ends with comes from the fitter.
    Object* chip = Box(scene.Root(), "Chip", {10, 10, 0, 0});
    auto* label = chip->AddComponent<Text>("Hot Offer", 18);
    ui::FitContent(*chip, true, true);
    Frames();
    EXPECT_FLOAT_EQ(R(chip).width, label->PreferredWidth());
    EXPECT_FLOAT_EQ(R(chip).height, std::ceil(label->LineHeight()));

    // A column 120 wide of messages: each row as tall as its wrapped text.
    Object* column = scene.Root().CreateChild("Column");
    column->Rect().SetFixed({0, 0}, {0, 100}, {120, 0});
    ui::VerticalGroup(*column, 4);
    ui::FitContent(*column, false, true);
    auto* shortRow = column->CreateChild("Short")->AddComponent<Text>("Hi", 16);
    auto* longRow = column->CreateChild("Long")->AddComponent<Text>("A message long enough to wrap over several lines", 16);
    Frames();
    float line = std::ceil(shortRow->LineHeight());
    EXPECT_FLOAT_EQ(R(shortRow->GetObject()).height, line);
    EXPECT_GT(R(longRow->GetObject()).height, 2 * line);
    // The heights depend on the widths: the long text must be wrapped at 120 before its row, and
    // then the column, can know how tall it is.
    EXPECT_FLOAT_EQ(R(column).height, R(shortRow->GetObject()).height + 4 + R(longRow->GetObject()).height);
    EXPECT_FLOAT_EQ(R(longRow->GetObject()).y, 100 + line + 4);
}

TEST_F(Groups, AspectRatioFitterModes) {
    using Mode = AspectRatioFitter::AspectMode;
    Object* frame = Box(scene.Root(), "Frame", {0, 0, 300, 100});
    Object* picture = frame->CreateChild("Picture");
    // The width of 200 drives the first mode, giving a height of 200 / 2 = 100 in place of the 10.
    picture->Rect().SetFixed({0, 0}, {0, 0}, {200, 10});
    picture->Rect().SetPivot({0, 0});
    auto* fitter = ui::Aspect(*picture, Mode::WidthControlsHeight, 2);
    Frames();
    EXPECT_EQ(R(picture), (Rect{0, 0, 200, 100}));

    fitter->SetMode(Mode::HeightControlsWidth);
    Object* badge = Box(*picture, "Badge", {0, 0, 0, 0});
    badge->Rect().StretchToParent();
    Frames();
    // The height is 10 again, so the 100 of the earlier mode did not overwrite the size that was
    // set; the width becomes 10 * 2 = 20.
    EXPECT_EQ(R(picture), (Rect{0, 0, 20, 10}));
    EXPECT_EQ(R(badge), R(picture)) << "children follow a width set from the height";

    // Fitting and covering place the rect in the parent by the pivot.
    fitter->SetMode(Mode::FitInParent);
    fitter->SetAspectRatio(1);
    Frames();
    // The largest square inside 300x100 is 100 wide. A pivot of 0 keeps it at the left, and a
    // pivot of 0.5 then puts half of the spare 200 before it.
    EXPECT_EQ(R(picture), (Rect{0, 0, 100, 100}));
    picture->Rect().SetPivot({0.5f, 0.5f});
    Frames();
    EXPECT_EQ(R(picture), (Rect{100, 0, 100, 100}));
    fitter->SetMode(Mode::EnvelopeParent);
    Frames();
    // The smallest square covering 300x100 is 300 high. It overhangs by 200, and the centred pivot
    // puts half of that above the parent.
    EXPECT_EQ(R(picture), (Rect{0, -100, 300, 300}));
    picture->Rect().SetPivot({0.5f, 0});
    Frames();
    EXPECT_EQ(R(picture), (Rect{0, 0, 300, 300})) << "tops together";
    // Zero divided by zero is NaN, which would spread into every size computed from it, so the
    // fitter must not take it over as its ratio.
    fitter->SetAspectRatio(0.0f / 0.0f);
    EXPECT_FLOAT_EQ(fitter->AspectRatio(), 1) << "a picture without pixels gives no ratio to collapse on";
}
