// The keyboard focus: which controls Tab reaches and in what order, what the
// focused control does with Enter, Space, the arrows and Escape, and the
// scrolling keys.

#include "widgets_fixture.h"

#include <algorithm>

#include "engine/input/FocusOrder.h"
#include "engine/layout/GridLayoutGroup.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/PagedScrollView.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Toggle.h"

using namespace widgets_test;

namespace {

// The name of the object of each Tab stop, in order.
std::vector<std::string> StopNames(Scene& scene) {
    // The names come in the order TabStops gives them, so comparing the result checks both which
    // controls are reachable and their sequence.
    std::vector<std::string> names;
    for (FocusTarget* stop : TabStops(scene)) names.push_back(stop->FocusComponent()->GetObject()->Name());
    return names;
}

// Having no focus gives "(none)", so a failed comparison prints a readable name instead of
// following a null pointer.
std::string FocusedName(EventSystem& events) {
    Component* focused = events.FocusedComponent();
    return focused ? focused->GetObject()->Name() : "(none)";
}

// A sign-in form on a screen of its own, a top bar built after it (so later
// in the tree, yet above it on the screen), a side menu resting outside the
// screen and a row that lets the pointer through.
class FocusTest : public UiTest {
protected:
    // The controls are placed so that the order in the tree, the order on the screen and what can
    // be reached all differ. The tests work out their expectations from these positions on a
    // screen 400 wide and 800 high.
    FocusTest() {
        Object* screen = ui::Panel(scene.Root(), "Screen", Color::White());
        email = ui::Input(*screen, "Email", "Email", ContentType::EmailAddress);
        ui::Place(*email->GetObject()).Top(40, 100).Inset(20, 20);
        password = ui::Input(*screen, "Password", "Password", ContentType::Password);
        ui::Place(*password->GetObject()).Top(40, 150).Inset(20, 20);
        remember = ui::Toggle(*screen, "Remember", "Remember me");
        ui::Place(*remember->GetObject()).Top(40, 200).Inset(20, 20);
        gender = ui::Dropdown(*screen, "Gender", {{"Male", nullptr}, {"Female", nullptr}, {"Rather not say", nullptr}});
        ui::Place(*gender->GetObject()).Top(40, 250).Inset(20, 20);
        signIn = ButtonBox(*screen, "SignIn", {20, 300, 360, 44}, &signIns);
        // Visible and in the middle of the form, so only its disabled state can keep Tab from it.
        ButtonBox(*screen, "Disabled", {20, 350, 360, 44}, nullptr)->SetInteractable(false);
        ButtonBox(*screen, "Link", {20, 400, 360, 32}, &links);
        Object* passThrough = Box(*screen, "PassThrough", {20, 450, 360, 40});
        // The setting holds for the button inside as well: Unreachable is enabled and on the
        // screen, yet it must not become a Tab stop.
        passThrough->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
        ButtonBox(*passThrough, "Unreachable", {0, 0, 360, 40}, nullptr);

        Object* bar = Box(scene.Root(), "Bar", {0, 0, 400, 56});
        // Cart is built before Menu but lies to the right of it, so tree order and reading order
        // give different answers.
        ButtonBox(*bar, "Cart", {340, 8, 40, 40}, nullptr);
        ButtonBox(*bar, "Menu", {8, 8, 40, 40}, nullptr);
        // It spans -280 to 0 across, which leaves no part of it on the screen.
        Object* menu = Box(scene.Root(), "SideMenu", {-280, 56, 280, 744});
        ButtonBox(*menu, "MenEntry", {0, 0, 280, 48}, nullptr);

        // Password alone gets a submit button, and its listener counts apart from the button's
        // clicks. A test can thus tell a submit whose button was pressed from one whose button was
        // disabled.
        password->SubmitButton = signIn;
        password->OnSubmit.AddListener([this](std::string) { ++submits; });
        Frames();
    }
    // Frames run after the key, so callers can check its effect straight away.
    void Press(Key key, KeyModifiers modifiers = {}) {
        events.PressKey(key, modifiers);
        Frames();
    }
    // Gives one name for each press, taken after the press, so the control focused at the start is
    // not in the list.
    std::vector<std::string> TabRound(int presses, KeyModifiers modifiers = {}) {
        std::vector<std::string> seen;
        for (int i = 0; i < presses; ++i) {
            Press(Key::Tab, modifiers);
            seen.push_back(FocusedName(events));
        }
        return seen;
    }

    InputField* email;
    InputField* password;
    Toggle* remember;
    Dropdown* gender;
    Button* signIn;
    int signIns = 0, links = 0, submits = 0;
};

} // namespace

TEST_F(FocusTest, TabGoesThroughTheReachableControlsInReadingOrderAndWraps) {
    const std::vector<std::string> order{"Menu", "Cart", "Email", "Password", "Remember", "Gender", "SignIn", "Link"};
    EXPECT_EQ(StopNames(scene), order) << "the bar first, left to right; nothing disabled, outside the screen or passed through";
    std::vector<std::string> forward = order;
    // There are eight stops and nine presses, so the last press has to come round to the first
    // one.
    forward.push_back("Menu");
    EXPECT_EQ(TabRound(9), forward);
    EXPECT_TRUE(events.FocusVisible());

    // Without this the backward round would start from Menu, where the forward one ended, and not
    // from nothing.
    events.ClearFocus();
    std::vector<std::string> backward(order.rbegin(), order.rend());
    EXPECT_EQ(TabRound(8, {.Shift = true}), backward) << "Shift+Tab from nothing starts at the last";
    EXPECT_EQ(TabRound(1, {.Shift = true}), std::vector<std::string>{"Link"}) << "and wraps round";
}

// The dialog's panel hides the whole form, and its backdrop button is no stop either, which leaves
// Ok. Taking the covers away step by step brings the form back.
TEST_F(FocusTest, WhatCoversAControlKeepsTheFocusFromIt) {
    Object* dialog = ui::Panel(scene.Root(), "Dialog", Color{0, 0, 0, 0.4f});
    Object* backdrop = ButtonBox(*dialog, "FullScreenBackdrop", {0, 0, 400, 800}, nullptr)->GetObject();
    ButtonBox(*dialog, "Ok", {100, 600, 200, 44}, nullptr);
    Frames();
    EXPECT_EQ(StopNames(scene), std::vector<std::string>{"Ok"}) << "a control as large as the screen is a backdrop";

    // Both have to go: the panel's own image and the backdrop would each still cover the form. The
    // nine stops are then the form's and the bar's eight and Ok, which overlaps none of them.
    dialog->GetComponent<Image>()->RaycastTarget = false;
    backdrop->SetActive(false);
    Frames();
    EXPECT_EQ(StopNames(scene).size(), 9u) << "a shade the pointer passes through covers nothing";

    dialog->SetActive(false);
    Frames();
    EXPECT_EQ(StopNames(scene).front(), "Menu");

    // A sheet over part of the screen hides what lies under it, and only that.
    ImageBox(scene.Root(), "Sheet", {0, 280, 400, 100});
    Frames();
    EXPECT_EQ(StopNames(scene), (std::vector<std::string>{"Menu", "Cart", "Email", "Password", "Remember", "Gender", "Link"}));
}

// Having the focus and showing it are separate. A click moves the focus without the ring, and the
// next Tab starts from the clicked control and turns the ring on.
TEST_F(FocusTest, AClickFocusesUnseenAndTabGoesOnFromThereShowingTheRing) {
    ClickAt(CenterOf(signIn->GetObject()));
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(FocusedName(events), "SignIn");
    EXPECT_FALSE(events.FocusVisible());
    EXPECT_FALSE(signIn->ShowsFocus());
    EXPECT_FALSE(events.Keyboard().IsVisible()) << "only text inputs bring up the keyboard";

    Press(Key::Tab);
    EXPECT_EQ(FocusedName(events), "Link");
    EXPECT_TRUE(events.Focused() && events.FocusVisible());
    // The form's last box ends at 490 and the bar is at the top, so this click meets no control
    // and takes the focus away.
    ClickAt({200, 700}); // nothing there
    EXPECT_EQ(events.Focused(), nullptr);

    ClickAt(CenterOf(email->GetObject()));
    EXPECT_TRUE(email->ShowsFocus()) << "a text input shows its focus however it got it";
}

// The two counters are followed through the whole test, so each expected number includes the
// presses before it. SignIn has two from its own keys when the password form adds the third.
TEST_F(FocusTest, EnterAndSpaceOperateTheFocusedControl) {
    signIn->Focus();
    Press(Key::Enter);
    Press(Key::Space);
    EXPECT_EQ(signIns, 2);

    remember->Focus();
    Press(Key::Space);
    EXPECT_TRUE(remember->IsOn());
    Press(Key::Enter);
    EXPECT_FALSE(remember->IsOn());

    // Enter in the form's last input submits it: its listeners, then its button.
    password->Focus();
    events.TextInput("secret");
    Press(Key::Space);
    Press(Key::Enter);
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(signIns, 3);
    EXPECT_EQ(password->GetText(), "secret") << "Space in an input is left to the typed text";
    EXPECT_FALSE(password->IsFocused());

    // Enter in an input without a submit button only ends its editing.
    email->Focus();
    Press(Key::Enter);
    EXPECT_EQ(signIns, 3);
    EXPECT_FALSE(email->IsFocused());

    signIn->SetInteractable(false);
    password->Focus();
    Press(Key::Enter);
    // The submit still reaches the listeners, so submits rises to 2 although the button behind it
    // does nothing.
    EXPECT_EQ(submits, 2);
    EXPECT_EQ(signIns, 3) << "a disabled button is not pressed by the keyboard either";
}

TEST_F(FocusTest, KeysDoNotGetPastACoverThePointerCannotGetPast) {
    signIn->Focus();
    Object* busy = ImageBox(scene.Root(), "BusyCover", {0, 0, 400, 800})->GetObject();
    // Even a fully transparent image takes the pointer, and that is what makes it a cover, not
    // what it looks like.
    busy->GetComponent<Image>()->SetColor(Color::Clear());
    Frames();
    Press(Key::Enter);
    Press(Key::Space);
    EXPECT_EQ(signIns, 0) << "the busy cover takes the keys as it takes the pointer";
    // Setting the focus from code works under the cover, but the typed text and the key after it
    // must not arrive.
    email->Focus();
    events.TextInput("typed under the cover");
    Press(Key::Backspace);
    Frames();
    EXPECT_EQ(email->GetText(), "");
    EXPECT_TRUE(StopNames(scene).empty());

    busy->SetActive(false);
    Frames();
    // The input is not focused again, so this also shows that it kept its focus while it was
    // covered.
    events.TextInput("ana");
    Frames();
    EXPECT_EQ(email->GetText(), "ana");
    signIn->Focus();
    Press(Key::Enter);
    EXPECT_EQ(signIns, 1);
}

// The key goes down and up by hand with a single tick between, so that the back key is read in the
// frame that saw the press.
TEST_F(FocusTest, EscapeEndsTheEditingFirstAndIsOtherwiseTheBackKey) {
    email->Focus();
    events.KeyDown(Key::Escape);
    scene.Tick(1.0 / 60);
    EXPECT_FALSE(events.BackKeyDown());
    EXPECT_FALSE(email->IsFocused());
    // Released before the second half, so that the next key down counts as a new press.
    events.KeyUp(Key::Escape);
    Frames();

    signIn->Focus();
    events.KeyDown(Key::Escape);
    scene.Tick(1.0 / 60);
    EXPECT_TRUE(events.BackKeyDown()) << "a focused button leaves the back key to the screen";
    EXPECT_EQ(FocusedName(events), "SignIn");
}

// Closed, the arrows change the value at once. Open, they move a highlight that becomes the value
// only on Enter or Space, while Escape and Tab drop it.
TEST_F(FocusTest, ADropDownMovesWithTheArrowsAndItsOpenListHighlights) {
    std::vector<int> values;
    gender->OnValueChanged.AddListener([&](int v) { values.push_back(v); });
    gender->Focus();
    Press(Key::Down);
    Press(Key::Down);
    Press(Key::Down);
    Press(Key::Up);
    // From 0 with three options, the first two presses give 1 and 2. The third has nowhere to go
    // and reports nothing, and Up goes back to 1.
    EXPECT_EQ(values, (std::vector<int>{1, 2, 1})) << "closed, the arrows choose; no change past the end";

    Press(Key::Enter);
    ASSERT_TRUE(gender->IsExpanded());
    // The highlight starts at the current value, so the next Down reaches 2 and the one after it
    // stays there.
    EXPECT_EQ(gender->Highlighted(), 1);
    Press(Key::Down);
    Press(Key::Down);
    EXPECT_EQ(gender->Highlighted(), 2);
    EXPECT_EQ(gender->Value(), 1) << "moving the highlight chooses nothing yet";
    Press(Key::Home);
    EXPECT_EQ(gender->Highlighted(), 0);
    Press(Key::Space);
    EXPECT_FALSE(gender->IsExpanded());
    EXPECT_EQ(gender->Value(), 0);
    EXPECT_EQ(FocusedName(events), "Gender");

    Press(Key::Enter);
    Press(Key::Escape);
    EXPECT_FALSE(gender->IsExpanded()) << "Escape closes the list";
    // Closing the list uses up the key, so one press does not also leave the screen.
    EXPECT_FALSE(events.BackKeyDown());
    EXPECT_EQ(FocusedName(events), "Gender");

    // The list opens with 0 highlighted and Down moves to 1, so a Tab that chose the highlighted
    // option would show up as the value 1.
    Press(Key::Enter);
    Press(Key::Down);
    Press(Key::Tab);
    EXPECT_FALSE(gender->IsExpanded());
    EXPECT_EQ(gender->Value(), 0) << "Tab leaves without choosing";
    EXPECT_EQ(FocusedName(events), "SignIn");

    // Opened by the pointer, the list answers the keys too.
    ClickAt(CenterOf(gender->GetObject()));
    ASSERT_TRUE(gender->IsExpanded());
    Press(Key::Down);
    Press(Key::Enter);
    EXPECT_EQ(gender->Value(), 1);
}

namespace {

// Two rows of three tiles in a grid, each tile a button holding a heart button.
class GridFocusTest : public UiTest {
protected:
    // Three cells of 120 with two gaps of 10 take 380 of the 400, so tiles 0 to 2 form the upper
    // row and 3 to 5 the lower one.
    GridFocusTest() {
        Object* grid = Box(scene.Root(), "Grid", {0, 0, 400, 400});
        ui::Grid(*grid, {120, 150}, 3, {10, 10});
        for (int i = 0; i < 6; ++i) {
            Object* tile = ButtonBox(*grid, "Tile" + std::to_string(i), {0, 0, 120, 150}, nullptr)->GetObject();
            ButtonBox(*tile, "Heart" + std::to_string(i), {80, 8, 32, 32}, nullptr);
        }
        Frames();
    }
    // Sets the focus anew for each call, so a case does not depend on where the one before it
    // ended. from may be a path, such as "Tile0/Heart0".
    std::string Arrow(const std::string& from, Key key) {
        scene.Root().Find("Grid/" + from)->GetComponent<Button>()->Focus();
        events.PressKey(key);
        Frames();
        return FocusedName(events);
    }
};

} // namespace

TEST_F(GridFocusTest, ArrowsMoveBetweenTilesAndTabVisitsATileBeforeWhatIsInIt) {
    struct Case {
        const char* from;
        Key key;
        const char* to;
    };
    // At an edge the focus stays where it is and does not wrap: Right from Tile2 does not go on to
    // Tile3. From a heart, Right leads to the next tile and not to that tile's heart.
    const Case cases[] = {
        {"Tile0", Key::Right, "Tile1"}, {"Tile1", Key::Down, "Tile4"},  {"Tile4", Key::Left, "Tile3"},
        {"Tile3", Key::Up, "Tile0"},    {"Tile0", Key::Left, "Tile0"},  {"Tile2", Key::Right, "Tile2"},
        {"Tile5", Key::Down, "Tile5"},  {"Tile2", Key::Down, "Tile5"},  {"Tile0/Heart0", Key::Right, "Tile1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Arrow(c.from, c.key), c.to) << c.from;

    EXPECT_EQ(StopNames(scene),
              (std::vector<std::string>{"Tile0", "Heart0", "Tile1", "Heart1", "Tile2", "Heart2", "Tile3", "Heart3", "Tile4", "Heart4", "Tile5", "Heart5"}));
}

namespace {

class ScrollKeysTest : public UiTest {
protected:
    // Thirty rows of 40 make 1200 of content in a view 400 high that starts at 100, so ten rows
    // fit and the list can scroll by 800.
    ScrollKeysTest() {
        view = ui::ScrollView(scene.Root(), "List");
        ui::Place(*view->GetObject()).Top(400, 100);
        for (int i = 0; i < 30; ++i) ui::Element(*ButtonBox(*view->Content(), "Row" + std::to_string(i), {0, 0, 400, 40}, nullptr)->GetObject(), -1, 40);
        Frames();
    }
    void Press(Key key, KeyModifiers modifiers = {}) {
        events.PressKey(key, modifiers);
        Frames();
    }
    ScrollRect* view;
};

} // namespace

TEST_F(ScrollKeysTest, TabBringsARowBelowTheFoldIntoView) {
    EXPECT_EQ(StopNames(scene).size(), 30u) << "rows the list can scroll to count as reachable";
    // Row9 spans 360 to 400 and is the last row that fits unscrolled, so one Tab leads to the
    // first row that needs scrolling.
    scene.Root().Find("List/Viewport/Content/Row9")->GetComponent<Button>()->Focus();
    Press(Key::Tab);
    ASSERT_EQ(FocusedName(events), "Row10");
    Rect row = scene.Root().Find("List/Viewport/Content/Row10")->WorldRect();
    // 500 is the view's foot on the screen, 100 + 400. The row stops short of it by the margin.
    EXPECT_FLOAT_EQ(row.y + row.height, 500 - events.FocusRevealMargin) << "into view at the bottom, with room for its ring";
    for (int i = 0; i < 10; ++i) Press(Key::Tab, {.Shift = true});
    ASSERT_EQ(FocusedName(events), "Row0");
    // The same margin above Row0 would ask for a negative offset, so the scrolling has to stop at
    // 0.
    EXPECT_FLOAT_EQ(view->ScrollOffset().y, 0) << "back at the top";
    Press(Key::Tab, {.Shift = true});
    EXPECT_FLOAT_EQ(view->ScrollOffset().y, view->ScrollRange().y) << "round to the last row, at the bottom";
}

// The view under the pointer scrolls without any focus, and a focused row makes its view scroll
// without the pointer.
TEST_F(ScrollKeysTest, PageKeysScrollTheViewUnderThePointerOrTheFocusedOne) {
    Press(Key::PageDown);
    EXPECT_FLOAT_EQ(view->ScrollOffset().y, 0) << "no pointer, no focus: nothing to scroll";

    // y 300 lies within the view, which reaches from 100 to 500.
    events.PointerMove({200, 300});
    Press(Key::PageDown);
    EXPECT_FLOAT_EQ(view->ScrollOffset().y, 400 - view->ScrollSensitivity) << "a page less a little overlap";
    Press(Key::End);
    EXPECT_FLOAT_EQ(view->ScrollOffset().y, view->ScrollRange().y);
    EXPECT_FLOAT_EQ(view->ScrollRange().y, 30 * 40 - 400);
    Press(Key::PageDown);
    EXPECT_FLOAT_EQ(view->ScrollOffset().y, view->ScrollRange().y) << "never past the end";
    Press(Key::Home);
    EXPECT_FLOAT_EQ(view->ScrollOffset().y, 0);

    // A row the keyboard went to takes the keys even with the pointer elsewhere.
    events.PointerMove({200, 50});
    Press(Key::Tab);
    Press(Key::End);
    EXPECT_FLOAT_EQ(view->ScrollOffset().y, view->ScrollRange().y);
}

// Pages out of sight are no Tab stops, unlike the rows of a list that can be scrolled to. The side
// arrows reach them instead, and the focus moves along to the page that is shown.
TEST_F(UiTest, OnlyTheShownPageOfASlideshowIsATabStopAndTheSideArrowsTurnThePages) {
    auto* slides = ui::PagedView(scene.Root(), "Slides");
    ui::Place(*slides->GetObject()).Top(200, 0);
    slides->PageDuration = 0;
    for (int i = 0; i < 3; ++i) ui::Button(*slides->Content(), "Page" + std::to_string(i), "Offer " + std::to_string(i));
    ButtonBox(scene.Root(), "Below", {0, 300, 400, 44}, nullptr);
    Frames();
    EXPECT_EQ(StopNames(scene), (std::vector<std::string>{"Page0", "Below"}));
    slides->Content()->Find("Page0")->GetComponent<Button>()->Focus();
    // The steps follow on from each other. Right from the third page comes round to the first, and
    // Left from there goes back to the third, unlike the arrows in a grid, which stop at the edge.
    const struct {
        Key key;
        const char* focused;
        int page;
    } steps[] = {{Key::Right, "Page1", 1}, {Key::Right, "Page2", 2}, {Key::Right, "Page0", 0}, {Key::Left, "Page2", 2}};
    for (const auto& step : steps) {
        events.PressKey(step.key);
        Frames();
        EXPECT_EQ(FocusedName(events), step.focused);
        EXPECT_EQ(slides->CurrentPage(), step.page);
    }
    EXPECT_EQ(StopNames(scene), (std::vector<std::string>{"Page2", "Below"}));
}

// Forty rows of 50 make 2000 of content in a view from 80 to 680. By position alone, Row14 at 80 +
// 14 * 50 = 780 would come after the bottom bar at 740, so the list has to be ordered by its own
// place.
TEST_F(UiTest, AListBetweenTwoBarsIsReadBetweenThemHoweverFarItReachesOrIsScrolled) {
    // The bars come first in the tree; the list reaches far below the bottom one.
    ButtonBox(scene.Root(), "Bottom", {0, 740, 400, 60}, nullptr);
    ButtonBox(scene.Root(), "Top", {0, 0, 400, 60}, nullptr);
    auto* list = ui::ScrollView(scene.Root(), "List");
    ui::Place(*list->GetObject()).Top(600, 80);
    for (int i = 0; i < 40; ++i) ui::Element(*ButtonBox(*list->Content(), "Row" + std::to_string(i), {0, 0, 400, 50}, nullptr)->GetObject(), -1, 50);
    Frames();
    std::vector<std::string> expected{"Top"};
    for (int i = 0; i < 40; ++i) expected.push_back("Row" + std::to_string(i));
    expected.push_back("Bottom");
    EXPECT_EQ(StopNames(scene), expected);
    // Half of the 1400 it can scroll puts Row0 at 80 - 700 = -620, above the top bar, and the
    // order must still hold.
    list->SetVerticalNormalizedPosition(0.5f);
    Frames();
    EXPECT_EQ(StopNames(scene), expected) << "scrolled half way";
}
