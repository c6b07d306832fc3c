/*
 * Each test changes anchors, offsets, active state or size on scene objects, then runs frames,
 * because world rects are read only after the layout stage has resolved them. The expected rects
 * are in screen pixels on the fixture's 400x800 scene. The pass counter is compared as a
 * difference, so passes made during set-up don't matter.
 */
#include "widgets_fixture.h"

#include "engine/layout/RectSizing.h"

using namespace widgets_test;

TEST_F(UiTest, AnchorsAndOffsetsResolveTopDownInTheLayoutStage) {
    Object* bar = scene.Root().CreateChild("TopBar");
    bar->Rect().SetAnchorMin({0, 0});
    bar->Rect().SetAnchorMax({1, 0});
    bar->Rect().SetOffsetMin({0, 0});
    bar->Rect().SetOffsetMax({0, 60});
    Object* title = bar->CreateChild("Title");
    title->Rect().StretchToParent();
    title->Rect().SetOffsetMin({10, 5});
    title->Rect().SetOffsetMax({-10, -5});
    Object* icon = bar->CreateChild("Icon");
    // The icon hangs from the middle of the bar's right edge: x = 400 - 8 - 40 = 352, y = 30 - 20
    // = 10. At screen width 300 x becomes 252.
    icon->Rect().SetFixed({1, 0.5f}, {-8, 0}, {40, 40});

    Frames();
    EXPECT_EQ(bar->WorldRect(), (Rect{0, 0, 400, 60}));
    EXPECT_EQ(title->WorldRect(), (Rect{10, 5, 380, 50}));
    EXPECT_EQ(icon->WorldRect(), (Rect{352, 10, 40, 40}));

    scene.SetScreenSize(300, 600);
    Frames();
    EXPECT_EQ(title->WorldRect(), (Rect{10, 5, 280, 50}));
    EXPECT_EQ(icon->WorldRect().x, 252);
}

TEST_F(UiTest, IdleFramesRunNoLayoutPass) {
    scene.Root().CreateChild("A")->AddComponent<Text>("hello");
    Frames();
    long long passes = layout::PassCount(scene);
    Frames(10);
    EXPECT_EQ(layout::PassCount(scene), passes);
    scene.Find("A")->GetComponent<Text>()->SetText("changed");
    // Three frames after one text change must cost a single pass, so the dirty mark is cleared by
    // the first.
    Frames(3);
    EXPECT_EQ(layout::PassCount(scene), passes + 1);
}

TEST_F(UiTest, InactiveSubtreesKeepTheirLastRects) {
    Object* a = Box(scene.Root(), "A", {10, 10, 100, 100});
    Frames();
    a->SetActive(false);
    a->Rect().SetFixed({0, 0}, {50, 50}, {10, 10});
    a->MarkLayoutDirty();
    Frames();
    EXPECT_EQ(a->WorldRect(), (Rect{10, 10, 100, 100}));
    a->SetActive(true);
    Frames();
    EXPECT_EQ(a->WorldRect(), (Rect{50, 50, 10, 10}));
}

TEST_F(UiTest, NativeSizeKeepsThePivotAndCollapsesStretchedAnchors) {
    Object* parent = Box(scene.Root(), "Parent", {0, 0, 200, 100});
    Object* fixed = Box(*parent, "Fixed", {10, 10, 20, 20});
    fixed->Rect().SetPivot({0.5f, 0.5f});
    Object* stretched = parent->CreateChild("Stretched");
    stretched->Rect().StretchToParent();
    Frames();

    // The pivot point stays put: the centre (20, 20) with size 40x10 gives (0, 15). The stretched
    // box keeps its centre (100, 50), giving (75, 25).
    layout::SetSizeKeepingPivot(*fixed, {40, 10});
    layout::SetSizeKeepingPivot(*stretched, {50, 50});
    Frames();
    EXPECT_EQ(fixed->WorldRect(), (Rect{0, 15, 40, 10}));
    EXPECT_EQ(stretched->WorldRect(), (Rect{75, 25, 50, 50}));
    EXPECT_EQ(stretched->Rect().AnchorMin(), stretched->Rect().AnchorMax());
}
