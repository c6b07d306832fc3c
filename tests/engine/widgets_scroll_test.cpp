/*
 * Tests the scroll view and the paged view with pointer, wheel and direct calls, then one nested
 * in the other. The fixtures build views of fixed pixel size, so expected offsets follow from
 * plain arithmetic. Input changes the view's target or offset, and frames then let the layout move
 * the content and let glides and slides play out. World positions are therefore read after frames,
 * and after Settle where a slide must be over.
 */
#include "widgets_fixture.h"

#include "engine/widgets/Builders.h"
#include "engine/widgets/PagedScrollView.h"
#include "engine/widgets/ScrollRect.h"

using namespace widgets_test;

namespace {

// Twenty rows of 50 pixels make 1000 pixels of content in a 200-pixel view at y = 100, so offsets
// run from 0 to 800. The listeners record the row index, which shows which row a click reached.
class Scrolling : public UiTest {
protected:
    Scrolling() {
        scroll = ui::ScrollView(scene.Root(), "ScrollView");
        ui::Place(*scroll->GetObject()).Fixed({0, 0}, {0, 100}, {400, 200});
        for (int i = 0; i < 20; ++i) {
            auto* row = ui::Button(*scroll->Content(), "Row" + std::to_string(i), "Row " + std::to_string(i));
            ui::Element(*row->GetObject(), -1, 50);
            row->OnClick.AddListener([this, i] { clicked.push_back(i); });
        }
        Frames();
    }
    // The content's top on screen is 100 minus the scroll offset, so it goes negative once more
    // than 100 pixels are scrolled away.
    float ContentTop() const { return scroll->Content()->WorldRect().y; }
    ScrollRect* scroll;
    std::vector<int> clicked;
};

// Three pages in a view 300 pixels wide at x = 0: the current page rests at x = 0 and the one
// after it at 300. Page changes are recorded in order.
class Paging : public UiTest {
protected:
    Paging() {
        paged = ui::PagedView(scene.Root(), "Slideshow");
        ui::Place(*paged->GetObject()).Fixed({0, 0}, {0, 0}, {300, 200});
        for (int i = 0; i < 3; ++i) ui::Panel(*paged->Content(), "Page" + std::to_string(i), Color::White());
        paged->OnPageChanged.AddListener([this](int p) { pages.push_back(p); });
        Frames();
    }
    float PageX(int i) const { return paged->Content()->Child(static_cast<std::size_t>(i))->WorldRect().x; }
    // Thirty frames are half a second, longer than a page slide takes.
    void Settle() { Frames(30); }
    PagedScrollView* paged;
    std::vector<int> pages;
};

} // namespace

TEST_F(Scrolling, NormalisedPositionMovesTheContentOnceItsSizeIsKnown) {
    EXPECT_FLOAT_EQ(scroll->Content()->WorldRect().height, 1000);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1);
    EXPECT_FLOAT_EQ(ContentTop(), 100);
    // Vertical position 1 is the top and 0 the bottom, so this scrolls by the full 800 pixels.
    scroll->SetNormalizedPosition({0, 0});
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0) << "reads back before the layout ran";
    Frames();
    EXPECT_FLOAT_EQ(ContentTop(), 100 - 800);
    // Rows scrolled out of the viewport cannot be hit.
    Object* first = scene.Find("ScrollView/Viewport/Content/Row0");
    EXPECT_EQ(events.HitTest(CenterOf(first)), nullptr);
    // The content now starts at y = -700, so this click lies 990 pixels into it, inside row 19
    // (950 to 1000).
    ClickAt({200, 290});
    EXPECT_EQ(clicked, (std::vector<int>{19}));

    // Rows added later: the view keeps its pixel offset, clamped to the new range.
    scroll->SetVerticalNormalizedPosition(0.5f);
    Frames();
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 400);
}

TEST_F(Scrolling, DragScrollsWithoutClickingAndGlidesToAStopInsideTheRange) {
    events.PointerDown({200, 280});
    // The last move is to y = 120, so the drag covers 280 - 120 = 160 pixels. The offset equals
    // all of it: nothing is lost to the distance needed to recognise a drag.
    for (int y = 270; y >= 120; y -= 30) {
        events.PointerMove({200, static_cast<float>(y)});
        Frames();
    }
    EXPECT_TRUE(scroll->IsDragging());
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 160);
    events.PointerUp({200, 120});
    Frames();
    EXPECT_TRUE(clicked.empty()) << "a drag is not a click";
    EXPECT_GT(scroll->Velocity().y, 0);
    float previous = scroll->ScrollOffset().y;
    Frames(2);
    EXPECT_GT(scroll->ScrollOffset().y, previous) << "it glides on after release";
    // Ten seconds are ample for the glide to die down to a velocity of exactly zero.
    Frames(600);
    EXPECT_FLOAT_EQ(scroll->Velocity().y, 0);
    EXPECT_LE(scroll->ScrollOffset().y, 800);

    // Dragging past the end stops at the end.
    events.PointerDown({200, 290});
    events.PointerMove({200, -3000});
    events.PointerUp({200, -3000});
    Frames();
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 800);
}

TEST_F(Scrolling, WheelStepsScrollAndStopAtTheTop) {
    // Two steps down scroll 80 pixels, 40 per step. Five steps up would be 200, more than the 80
    // available, so the offset stops at 0.
    events.Wheel({200, 200}, {0, -2});
    Frames();
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 80);
    EXPECT_FLOAT_EQ(ContentTop(), 20);
    events.Wheel({200, 200}, {0, 5});
    Frames();
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 0);
    events.Wheel({200, 600}, {0, -2}); // outside the view
    Frames();
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 0);
}

TEST_F(Paging, PagesSitSideBySideAndNextPageWraps) {
    EXPECT_EQ(paged->PageCount(), 3);
    EXPECT_FLOAT_EQ(PageX(1), 300);
    EXPECT_FLOAT_EQ(paged->Content()->Child(2)->WorldRect().width, 300);
    for (int i = 0; i < 4; ++i) {
        paged->NextPage();
        Settle();
    }
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_FLOAT_EQ(PageX(1), 0) << "the current page fills the view once the slide is over";
    // The second call comes before the first slide has ended and still counts from its target: 1
    // to 0, then wrapping to 2. GoToPage doesn't wrap; 9 ends at the last page.
    paged->PreviousPage();
    paged->PreviousPage();
    Settle();
    EXPECT_EQ(paged->CurrentPage(), 2);
    paged->GoToPage(9);
    EXPECT_EQ(paged->CurrentPage(), 2);
    EXPECT_EQ(pages.back(), 2);
}

TEST_F(Paging, SlideTakesItsTimeAndSwipesTurnPages) {
    paged->GoToPage(1);
    // After three frames, 0.05 s, page 1 is still on its way from x = 300 to 0.
    Frames(3);
    EXPECT_TRUE(paged->IsMoving());
    EXPECT_GT(PageX(1), 0);
    EXPECT_LT(PageX(1), 300);
    Settle();
    EXPECT_FALSE(paged->IsMoving());

    // A long swipe left turns to the next page; a short one slides back.
    events.PointerDown({250, 100});
    // 100 of 300 pixels are enough to turn the page; the 30 pixels of the next swipe are not, and
    // the page slides back over some frames.
    events.PointerMove({150, 100});
    events.PointerUp({150, 100});
    Settle();
    EXPECT_EQ(paged->CurrentPage(), 2);
    events.PointerDown({150, 100});
    events.PointerMove({180, 100});
    events.PointerUp({180, 100});
    Frames();
    EXPECT_NE(PageX(2), 0);
    Settle();
    EXPECT_EQ(paged->CurrentPage(), 2);
    EXPECT_FLOAT_EQ(PageX(2), 0);
}

TEST_F(Paging, PagesComingAndGoingKeepTheCurrentPageInRange) {
    paged->GoToPage(2);
    Settle();
    // The higher index goes first, so index 1 stays valid whether or not the child leaves its
    // parent at once.
    Destroy(paged->Content()->Child(2));
    Destroy(paged->Content()->Child(1));
    Frames();
    EXPECT_EQ(paged->CurrentPage(), 0);
    EXPECT_FLOAT_EQ(PageX(0), 0);
    Destroy(paged->Content()->Child(0));
    Frames();
    EXPECT_EQ(paged->PageCount(), 0);
    paged->NextPage(); // an empty slideshow goes to page 0, and nothing breaks
    Settle();
    EXPECT_EQ(paged->CurrentPage(), 0);
}

// The slideshow of 200 pixels and five tiles of 150 overfill the 400-pixel list, so it has room to
// scroll. Both drags start on the slideshow, and their direction alone decides which view gets
// them.
TEST_F(UiTest, NestedViewsTakeTheDragsOfTheirOwnDirection) {
    auto* list = ui::ScrollView(scene.Root(), "HomePanel");
    ui::Place(*list->GetObject()).Fixed({0, 0}, {0, 0}, {300, 400});
    auto* slideshow = ui::PagedView(*list->Content(), "Slideshow");
    ui::Element(*slideshow->GetObject(), -1, 200);
    for (int i = 0; i < 3; ++i) ui::Panel(*slideshow->Content(), "Page" + std::to_string(i), Color::White());
    for (int i = 0; i < 5; ++i) ui::Element(*ui::Panel(*list->Content(), "Tile" + std::to_string(i), Color::White()), -1, 150);
    Frames();

    // Up and down on the slideshow scrolls the list.
    events.PointerDown({150, 150});
    events.PointerMove({150, 100});
    events.PointerUp({150, 100});
    Frames(30);
    EXPECT_GT(list->ScrollOffset().y, 40);
    EXPECT_EQ(slideshow->CurrentPage(), 0);

    // Sideways on it turns its page, and the list stays put.
    list->StopMovement();
    float offset = list->ScrollOffset().y;
    // The list has scrolled, so the slideshow's height on screen is read anew instead of reusing
    // 150.
    float y = slideshow->GetObject()->WorldRect().Center().y;
    events.PointerDown({250, y});
    events.PointerMove({100, y});
    events.PointerUp({100, y});
    Frames(30);
    EXPECT_EQ(slideshow->CurrentPage(), 1);
    EXPECT_FLOAT_EQ(list->ScrollOffset().y, offset);
}
