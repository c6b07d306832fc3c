/*
 * Drives the panel registry, the shared fade cover, the busy overlay, the debug panel and the
 * splash screen on an AppTestRun, whose clock moves only as a test runs frames. Panels are added
 * first and InitializeGui follows, after which tests reach them by type through run.Gui().
 * ShowPanelOnly switches screens by name within the call, so its results are checked straight
 * away. Activate, Deactivate and DeactivateAllPanel may go through the one FaderPanel and report
 * by callback some frames later, so those tests run time first.
 */
#include <gtest/gtest.h>

#include "AppTestRun.h"
#include "app/Bases/NativeMessage.h"
#include "app/Panels/BottomPanel.h"
#include "app/Panels/BusyPanel.h"
#include "app/Panels/FaderPanel.h"
#include "app/Panels/HomePanel.h"
#include "app/Panels/LoadingPanel.h"
#include "app/Panels/LoginPanel.h"
#include "app/Panels/TopPanel.h"
#include "app/Panels/DebuggerPanel.h"
#include "app/Panels/SplashScreenPanel.h"
#include "engine/input/EventSystem.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Text.h"

using testing_app::AppTestRun;
using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

// Counts the requests to show it, which lets a test tell a panel that was hidden and shown again
// from one that was left alone.
class OrderPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(OrderPanel)
    int shown = 0;
    void SetActive(bool value) override {
        // Counted whether or not the panel is already visible, so the number is of show requests
        // and not of changes.
        if (value) ++shown;
        BasePanel::SetActive(value);
    }
};
// The class name holds "Order" but not the unbroken text "OrderPanel", so it separates a match on
// the short name from one on the longer name.
class OrderDetailPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(OrderDetailPanel)
};
class ShopPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(ShopPanel)
};
// The mode is set in the constructor, so it is already in place when creation goes on to look at
// it.
class TestingModePanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(TestingModePanel)
    TestingModePanel() { DevelopmentMode = DevelopmentModeEnum::Testing; }
    int initialized = 0;
    void Initialize() override {
        ++initialized;
        BasePanel::Initialize();
    }
};

// A screen that starts a wait as it is shown, as the cart does for the courier's offers.
class WaitingPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(WaitingPanel)
    void SetActive(bool value) override {
        // The base call comes first, so the panel is shown before its wait starts. The overlay
        // then goes up inside the screen change itself, not after it.
        BasePanel::SetActive(value);
        if (value) GuiManager::ShowBusyPanel(true);
    }
};

// GoogleTest builds a new fixture for each test, so panel visibility, fades and listeners on the
// cover do not carry over from one test to the next.
struct PanelsTest : ::testing::Test {
    AppTestRun run;
    void SetUp() override {
        run.AddFrameworkPanels();
        run.AddPanel<OrderPanel>();
        run.AddPanel<OrderDetailPanel>();
        run.AddPanel<ShopPanel>();
        run.AddPanel<DebuggerPanel>();
        run.InitializeGui();
    }
    FaderPanel* Fader() { return run.Gui().GetPanel<FaderPanel>(); }
};

} // namespace

TEST_F(PanelsTest, RegistryBuildsHiddenPanelsUnderPanelParentAndFindsExactClasses) {
    auto* parent = run.Scene().Find("Panel Parent");
    ASSERT_NE(parent, nullptr);
    for (auto& ref : run.Gui().PanelList) {
        // An assertion that stops the test, because the next lines dereference the entry.
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->GetObject()->Parent(), parent);
        EXPECT_FALSE(ref->IsVisible()) << ref->ClassName();
    }
    // The lookup goes by a panel's own class, so asking for a class that no registered panel has
    // as its own gives null.
    EXPECT_EQ(run.Gui().GetPanel<ContentPanel>(), nullptr) << "the home panel's class is HomePanel, not ContentPanel";
    ASSERT_NE(run.Gui().GetPanel<HomePanel>(), nullptr);
    // The fade cover reaches 5 units beyond every edge, the others fill their parent.
    auto& cover = Fader()->GetObject()->Rect();
    // With a parent 100 units wide, these offsets make the cover 110 wide, 5 more on each side.
    EXPECT_EQ(cover.OffsetMin(), (engine::Vec2{-5, -5}));
    EXPECT_EQ(cover.OffsetMax(), (engine::Vec2{5, 5}));
    auto& shop = run.Gui().GetPanel<ShopPanel>()->GetObject()->Rect();
    EXPECT_EQ(shop.OffsetMin(), (engine::Vec2{0, 0}));
    EXPECT_EQ(shop.OffsetMax(), (engine::Vec2{0, 0}));
    // The class name LoadingPanel is split into words here, the same spaced form that
    // ShowPanelOnly is given.
    EXPECT_EQ(run.Gui().GetPanel<LoadingPanel>()->PanelName(), "Loading Panel");
}

TEST_F(PanelsTest, ShowPanelOnlyMatchesContainedClassNamesAndKeepsTheBars) {
    auto* home = run.Gui().GetPanel<HomePanel>();
    auto* debugger = run.Gui().GetPanel<DebuggerPanel>();
    home->SetActive(true);
    debugger->SetActive(true);
    // The spaces do not count in the match: "Order Panel" is looked for as "OrderPanel" inside the
    // class names.
    run.Gui().ShowPanelOnly("Order Panel", true, nullptr);
    EXPECT_TRUE(run.Gui().GetPanel<OrderPanel>()->IsVisible());
    EXPECT_FALSE(run.Gui().GetPanel<OrderDetailPanel>()->IsVisible()) << "OrderDetailPanel does not contain OrderPanel";
    EXPECT_FALSE(home->IsVisible());
    EXPECT_TRUE(debugger->IsVisible()) << "navigation never hides the debug panel";
    // The bars start hidden like the other panels and nothing above shows them, so it is the
    // screen change that brought them up.
    EXPECT_TRUE(run.Gui().GetPanel<TopPanel>()->IsVisible());
    EXPECT_TRUE(run.Gui().GetPanel<BottomPanel>()->IsVisible());

    // A visible match is hidden and shown again, so its show-time refresh runs.
    auto* order = run.Gui().GetPanel<OrderPanel>();
    int before = order->shown;
    run.Gui().ShowPanelOnly("Order Panel", false, nullptr);
    // Exactly one more show request; a visible match that was simply kept would leave the count at
    // its old value.
    EXPECT_EQ(order->shown, before + 1);

    // A name contained in two class names shows both.
    run.Gui().ShowPanelOnly("Order", true, nullptr);
    EXPECT_TRUE(run.Gui().GetPanel<OrderPanel>()->IsVisible());
    EXPECT_TRUE(run.Gui().GetPanel<OrderDetailPanel>()->IsVisible());
}

TEST_F(PanelsTest, ShowPanelOnlyWithoutAMatchKeepsTheScreenLogsTheNameAndSaysItIsNotAvailable) {
    std::vector<std::string> dialogs;
    SetNativeMessagePresenter([&](const std::string& title, const std::string& text, const std::string& button) {
        dialogs.push_back(title + "|" + text + "|" + button);
    });
    // The dialog drops a trailing " Panel" from the name, so "Chat Panel" is announced as "Chat",
    // while "Cart" is used as it stands.
    const struct {
        const char* Name;
        const char* Dialog;
    } cases[] = {
        {"Cart", "Cart|Cart is not available yet|OK"},
        {"Chat Panel", "Chat|Chat is not available yet|OK"},
        {"Contact Panel", "Contact|Contact is not available yet|OK"},
    };
    auto* home = run.Gui().GetPanel<HomePanel>();
    run.Gui().ShowPanelOnly("Home Panel", true, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Dialogs and log are emptied for each case, or an earlier case's entries could satisfy or
        // spoil this one.
        dialogs.clear();
        run.Log().Clear();
        run.Gui().ShowPanelOnly(c.Name, true, nullptr);
        EXPECT_TRUE(home->IsVisible()) << "the current screen stays";
        EXPECT_TRUE(run.Gui().GetPanel<TopPanel>()->IsVisible());
        EXPECT_TRUE(run.Gui().GetPanel<BottomPanel>()->IsVisible());
        // Comparing the whole list also fails the case if a second dialog appears.
        EXPECT_EQ(dialogs, std::vector<std::string>{c.Dialog});
        bool named = false;
        // The log keeps the name as it was asked for, in quotes and with its " Panel" ending,
        // unlike the dialog.
        for (auto& line : run.Log().Lines())
            named |= line.Level == engine::LogLevel::Error && line.Text.find(std::string("\"") + c.Name + "\"") != std::string::npos;
        EXPECT_TRUE(named) << "the error names the missing panel";
    }
    // The presenter is set outside the run and its lambda refers to the local dialogs list, so it
    // has to be taken out before that list is gone.
    SetNativeMessagePresenter(nullptr);
}

TEST_F(PanelsTest, FadeAppliesTwelveAlphaValuesAndFinishesAfterAboutHalfASecond) {
    std::vector<float> alphas;
    Fader()->OnAlphaApplied.AddListener([&](float a) { alphas.push_back(a); });
    auto* shop = run.Gui().GetPanel<ShopPanel>();
    // The panel must be visible first, since hiding a hidden one calls back at once without a
    // fade.
    shop->SetActive(true);
    double doneAt = -1;
    double start = run.Scene().Time();
    shop->Deactivate([&] { doneAt = run.Scene().Time(); });
    run.Seconds(1.0);
    // Twelve values from 0.0 to 1.1 in steps of 0.1 leave eleven gaps, and 0.55 s over eleven gaps
    // is 0.05 s each. The test stops here on another count, as alphas[10] is read below.
    ASSERT_EQ(alphas.size(), 12u);
    EXPECT_FLOAT_EQ(alphas.front(), 0.0f);
    EXPECT_NEAR(alphas[10], 1.0f, 1e-5);
    EXPECT_NEAR(alphas.back(), 1.1f, 1e-5);
    // A completion can only land on a frame, so one frame of 1/60 s is allowed either way, plus a
    // little for rounding.
    EXPECT_NEAR(doneAt - start, 0.55, 1.0 / 60 + 1e-9);
    EXPECT_FALSE(shop->IsVisible());
    EXPECT_TRUE(Fader()->IsVisible()) << "after covering, the cover stays opaque";
}

TEST_F(PanelsTest, ANewerFadeStopsTheRunningOneAndItsCompletionNeverRuns) {
    auto* a = run.Gui().GetPanel<ShopPanel>();
    auto* b = run.Gui().GetPanel<OrderPanel>();
    a->SetActive(true);
    bool aDone = false, bDone = false;
    a->Deactivate([&] { aDone = true; });
    // Well inside the 0.55 s of the first fade, so it is still running when the next one starts.
    run.Seconds(0.2);
    b->Activate([&] { bDone = true; });
    run.Seconds(1.0);
    EXPECT_FALSE(aDone);
    EXPECT_TRUE(a->IsVisible()) << "A is never hidden by the stopped fade";
    EXPECT_TRUE(bDone);
    EXPECT_TRUE(b->IsVisible());
    EXPECT_FALSE(Fader()->IsVisible()) << "the cover fades out and is hidden";

    // Two hides in a row: only the second panel is hidden and only its callback runs.
    bool first = false, second = false;
    // Both panels are visible at this point, so each of the two hides has something to fade.
    b->Deactivate([&] { first = true; });
    run.Seconds(0.1);
    a->Deactivate([&] { second = true; });
    run.Seconds(1.0);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_TRUE(b->IsVisible());
    EXPECT_FALSE(a->IsVisible());
}

TEST_F(PanelsTest, ActivateAndDeactivateCallBackAtOnceWhenThereIsNothingToFade) {
    auto* shop = run.Gui().GetPanel<ShopPanel>();
    shop->SetActive(true);
    bool called = false;
    // No frame is run between the call and the check, so the callback must come from inside
    // Activate itself.
    shop->Activate([&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_FALSE(Fader()->IsFading());
    called = false;
    run.Gui().GetPanel<OrderPanel>()->Deactivate([&] { called = true; });
    EXPECT_TRUE(called);
}

// Equal requests are not added up: two calls with true write one log line, and a single false is
// enough to hide the overlay.
TEST_F(PanelsTest, BusyOverlayChangesOnceForTwoEqualRequests) {
    GuiManager::ShowBusyPanel(true);
    GuiManager::ShowBusyPanel(true);
    EXPECT_TRUE(run.Gui().GetPanel<BusyPanel>()->IsVisible());
    EXPECT_EQ(run.Log().Count("[GuiManager] Busy panel: True"), 1u);
    GuiManager::ShowBusyPanel(false);
    EXPECT_FALSE(run.Gui().GetPanel<BusyPanel>()->IsVisible());
    EXPECT_EQ(run.Log().Count("[GuiManager] Busy panel: False"), 1u);
}

TEST(PanelSwitch, AScreenChangeLeavesTheBusyOverlayToTheWaitsThatShowedIt) {
    AppTestRun run;
    // The fixture adds the framework panels first, so this test sets up its own run. If the switch
    // hid the overlay while going through the list in this order, it would undo the wait that
    // WaitingPanel had just started.
    run.AddPanel<WaitingPanel>(); // listed before the overlay, as the screens are in the settings
    run.AddFrameworkPanels();
    run.AddPanel<ShopPanel>();
    run.InitializeGui();
    auto* busy = run.Gui().GetPanel<BusyPanel>();

    run.Gui().ShowPanelOnly("Waiting Panel", true, nullptr);
    EXPECT_TRUE(run.Gui().GetPanel<WaitingPanel>()->IsVisible());
    EXPECT_TRUE(busy->IsVisible()) << "the wait the new screen started as it opened";
    run.Gui().ShowPanelOnly("Shop Panel", true, nullptr);
    EXPECT_TRUE(busy->IsVisible()) << "a wait still outstanding when the screen changes";
    GuiManager::ShowBusyPanel(false);
    EXPECT_FALSE(busy->IsVisible()) << "the wait that ended takes it away";
}

TEST_F(PanelsTest, DeactivateAllPanelHidesBarsAndFadesTheLastVisiblePanel) {
    // Only the busy overlay and the loading screen visible: the bars go, the callback runs at once.
    run.Gui().ShowPanelOnly("Home Panel", true, nullptr);
    // Hidden directly and not by navigation, which leaves the bars up with no content panel behind
    // them.
    run.Gui().GetPanel<HomePanel>()->SetActive(false);
    run.Gui().GetPanel<BusyPanel>()->SetActive(true);
    run.Gui().GetPanel<LoadingPanel>()->SetActive(true);
    bool called = false;
    run.Gui().DeactivateAllPanel([&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_FALSE(run.Gui().GetPanel<TopPanel>()->IsVisible());
    EXPECT_FALSE(run.Gui().GetPanel<BottomPanel>()->IsVisible());
    EXPECT_TRUE(run.Gui().GetPanel<BusyPanel>()->IsVisible());

    // With content and bars visible, the last panel fades out; everything
    // goes together once the cover is opaque, and the callback follows.
    run.Gui().ShowPanelOnly("Shop Panel", true, nullptr);
    // ShowPanelOnly would hide the shop, so the second panel is shown directly to have two content
    // panels visible together.
    run.Gui().GetPanel<OrderPanel>()->SetActive(true);
    called = false;
    // Starts as true so that a callback that never runs cannot pass the check further down. The
    // value is taken inside the callback because the order of hiding and calling back is what
    // matters.
    bool barsWhenCalled = true;
    run.Gui().DeactivateAllPanel([&] {
        called = true;
        barsWhenCalled = run.Gui().GetPanel<TopPanel>()->IsVisible() || run.Gui().GetPanel<BottomPanel>()->IsVisible();
    });
    // Sixty frames are about one second, more than the 0.55 s of a fade, so the loop ends even if
    // the cover never turns opaque.
    for (int frame = 0; frame < 60 && !called; ++frame) {
        SCOPED_TRACE(frame);
        // Tested before the expectations, since bars and panels may already be hidden on the frame
        // where the cover reaches 1.0.
        if (Fader()->CurrentAlpha() >= 1.0f) break;
        EXPECT_TRUE(run.Gui().GetPanel<TopPanel>()->IsVisible()) << "the bars stay while the cover is not opaque";
        EXPECT_TRUE(run.Gui().GetPanel<BottomPanel>()->IsVisible());
        EXPECT_TRUE(run.Gui().GetPanel<ShopPanel>()->IsVisible()) << "so do the panels";
        run.Frames(1);
    }
    // The fade goes one step past opaque, to 1.1, before it completes; this leaves time for that
    // step and the callback.
    run.Seconds(0.2);
    EXPECT_TRUE(called);
    EXPECT_FALSE(barsWhenCalled);
    EXPECT_GE(Fader()->CurrentAlpha(), 1.0f);
    EXPECT_FALSE(run.Gui().GetPanel<ShopPanel>()->IsVisible());
    EXPECT_FALSE(run.Gui().GetPanel<OrderPanel>()->IsVisible());
}

TEST_F(PanelsTest, TheBusyOverlayBlocksInputAtOnceButIsDrawnOnlyWhenTheWaitLasts) {
    // The panels fill their parent, so the parent is stretched first to give the overlay an area
    // that the tested point can fall in.
    run.Scene().Find("Panel Parent")->Rect().StretchToParent();
    run.Gui().ShowPanelOnly("Home Panel", true, nullptr);
    auto* busy = run.Gui().GetPanel<BusyPanel>();
    auto* cover = busy->GetObject();
    auto drawn = [&] { return engine::CanvasGroup::EffectiveAlpha(*cover); };
    auto blocks = [&] {
        // The hit may be a child of the overlay, so the search climbs through the parents until it
        // meets the overlay or runs out.
        for (auto* hit = engine::EventSystem::Of(run.Scene()).HitTest({195, 400}); hit; hit = hit->Parent())
            if (hit == cover) return true;
        return false;
    };

    // A short wait (a heart tap): input is held, nothing is drawn.
    GuiManager::ShowBusyPanel(true);
    EXPECT_TRUE(busy->IsVisible()) << "its state is shown at once, for scripts and tests";
    EXPECT_TRUE(blocks());
    // The 0.02 s margin is a little over one frame of about 0.0167 s. The last check thus falls
    // some 0.003 s before the delay ends, and still expects nothing drawn.
    for (double t = 0; t < BusyPanel::RevealDelay - 0.02; t += 1.0 / 60) {
        run.Frames(1);
        EXPECT_EQ(drawn(), 0.0f) << "at " << t << " s";
        EXPECT_TRUE(blocks());
    }
    GuiManager::ShowBusyPanel(false);
    run.Frames(1);
    EXPECT_FALSE(blocks());

    // A second wait starts its own delay; once it lasts, the overlay fades in.
    GuiManager::ShowBusyPanel(true);
    // The three steps read the overlay at about 0.1, 0.2 and 0.3 s into the second wait: within
    // the delay, partly faded in, and fully drawn. Time left over from the first wait would make
    // it appear too early.
    run.Seconds(0.1);
    EXPECT_EQ(drawn(), 0.0f);
    run.Seconds(0.1);
    EXPECT_GT(drawn(), 0.0f);
    EXPECT_LT(drawn(), 1.0f);
    run.Seconds(0.1);
    EXPECT_EQ(drawn(), 1.0f);
    EXPECT_TRUE(blocks());
}

TEST(PanelCreation, APanelInTestingModeInitialisesAtCreationAndAgainInTheRegistry) {
    AppTestRun run;
    run.AddPanel<TestingModePanel>();
    run.InitializeGui();
    auto* panel = run.Gui().GetPanel<TestingModePanel>();
    ASSERT_NE(panel, nullptr);
    // Testing mode accounts for one call at creation and the registry for the other, so Initialize
    // of such a panel has to stand being run twice.
    EXPECT_EQ(panel->initialized, 2);
}

TEST_F(PanelsTest, TheDebugPanelKeepsItsLinesInCallOrder) {
    auto* debugger = run.Gui().GetPanel<DebuggerPanel>();
    auto* content = run.Scene().Root().CreateChild("Lines");
    debugger->DebuggerContentParent = content;
    // The builder creates the line under the parent it is handed and gives it a Text, where the
    // message is read back below.
    debugger->Debugger = {"Line", [](engine::Object& parent) {
                              auto* line = parent.CreateChild("Line");
                              line->AddComponent<engine::Text>();
                              return line;
                          }};
    for (const char* message : {"one", "two", "three"}) debugger->Debug(message);
    // Nothing here calls SetActive, so writing a line is what shows the panel.
    EXPECT_TRUE(debugger->IsVisible());
    ASSERT_EQ(content->ChildCount(), 3u);
    EXPECT_EQ(content->Child(0)->GetComponent<engine::Text>()->GetText(), "one");
    EXPECT_EQ(content->Child(2)->GetComponent<engine::Text>()->GetText(), "three");
}

TEST(SplashScreen, ShowsForTwoSecondsPlusTheFadesThenCallsBackOnce) {
    AppTestRun run;
    run.AddFrameworkPanels();
    run.AddPanel<SplashScreenPanel>();
    run.InitializeGui();
    auto* splash = run.Gui().GetPanel<SplashScreenPanel>();
    int done = 0;
    double start = run.Scene().Time(), doneAt = 0;
    splash->ExecuteSplashScreen([&] {
        ++done;
        doneAt = run.Scene().Time();
    });
    // At 2.0 s the splash is past its 0.55 s fade and still in its hold, which lasts until about
    // 2.55 s. The second wait ends at 4.0 s, well after the expected finish at 3.1 s.
    run.Seconds(2.0);
    EXPECT_TRUE(splash->IsVisible());
    run.Seconds(2.0);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(splash->IsVisible());
    EXPECT_NEAR(doneAt - start, 0.55 + 2 + 0.55, 0.1);
}
