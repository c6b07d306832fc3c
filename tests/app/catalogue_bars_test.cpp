// The top bar with its side menu and the bottom bar, with their real
// templates and configured entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "catalogue_fixture.h"

#include "app/Items/MoreDetailItem.h"
#include "app/Layout/PanelSettings.h"
#include "app/Layout/Theme.h"
#include "app/Panels/BottomPanel.h"
#include "app/Panels/HomePanel.h"
#include "app/Panels/MoreDetailPanel.h"
#include "app/Panels/ShopPanel.h"
#include "app/Panels/TopPanel.h"
#include "app/Records/Cart.h"
#include "app/Records/ShopItemData.h"
#include "engine/anim/Animator.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

using testing_app::CatalogueRun;
using testing_app::Item;

namespace {

// The panel the tests navigate to by the menu's "My Orders" entry.
class OrderPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(OrderPanel)
};

// A screen whose class name also holds "Order" and "OrderPanel"'s words.
class OrderDetailPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(OrderDetailPanel)
};

// Starts each test on the home screen with the side menu closed. The helpers look their objects up
// on each call, so they read the current state and not one kept from SetUp.
struct BarsTest : ::testing::Test {
    CatalogueRun run;
    MoreDetailPanel& Menu() { return *run.Top().MoreDetailPanel; }
    // The left edge tells how far the menu has slid: -280 at rest outside the screen, 0 when fully
    // open, and in between while moving.
    float MenuLeft() { return Menu().GetObject()->Rect().OffsetMin().x; }
    bool HideButtonShown() { return Menu().HideButton->GetObject()->ActiveSelf(); }
    engine::Color IconColour(const std::string& menuName) {
        return run.Find("BottomPanel/ButtonParent/" + menuName + "/IconArea/Icon").GetComponent<engine::Image>()->GetColor();
    }
    void SetUp() override {
        // One plain and one hot-offer record of the same category, so a list of hot offers can be
        // told from a list of the category.
        run.LoadCatalogue({Item("M1", "Male", false), Item("M2", "Male", true)});
        run.App().Gui().ShowPanelOnly("Home Panel", true, nullptr);
    }
};

// These have to match the button colours in CatalogueSettings. Parse's result is dereferenced at
// program start, so both texts must be valid colours.
const engine::Color Default = *engine::Color::Parse("#111111");
const engine::Color Selected = *engine::Color::Parse("#EE0000");

} // namespace

TEST_F(BarsTest, TheSideMenuSlidesInAndOutAndOnlyToggleChangesItsState) {
    EXPECT_FALSE(Menu().IsActive);
    EXPECT_FLOAT_EQ(MenuLeft(), -280) << "resting outside the screen";
    EXPECT_FALSE(HideButtonShown());
    run.Click("TopPanel/Bar/ToggleMoreDetailPanelButton");
    // The state and the cover change within the click itself; only the position needs time to
    // follow.
    EXPECT_TRUE(Menu().IsActive);
    EXPECT_TRUE(HideButtonShown());
    // The slide is sampled at 0.1 s, where it must be strictly between its ends, and again at 0.4
    // s in total, when it must have arrived.
    run.App().Seconds(0.1);
    EXPECT_GT(MenuLeft(), -280);
    EXPECT_LT(MenuLeft(), 0) << "a real slide, not a jump";
    run.App().Seconds(0.3);
    EXPECT_FLOAT_EQ(MenuLeft(), 0);
    EXPECT_TRUE(Menu().GetObject()->ActiveSelf()) << "the menu object is never hidden";

    // The dim cover closes it.
    run.Click("TopPanel/HideButton");
    EXPECT_FALSE(Menu().IsActive);
    EXPECT_FALSE(HideButtonShown());
    run.App().Seconds(0.4);
    EXPECT_FLOAT_EQ(MenuLeft(), -280);
}

TEST_F(BarsTest, AStoredActionRunsWhenTheSlideEndsAndStaysUntilTheNextToggle) {
    int runs = 0;
    Menu().Toggle([&] { ++runs; });
    run.App().Seconds(0.1);
    EXPECT_EQ(runs, 0);
    run.App().Seconds(0.3);
    EXPECT_EQ(runs, 1);
    // A slide cut short by the next one never reports; the next toggle replaces the action (an empty one too).
    Menu().Toggle(nullptr);
    run.App().Seconds(0.1);
    Menu().Toggle([&] { runs += 10; });
    run.App().Seconds(0.4);
    // 1 from the first slide plus 10 from the last. 21 would mean that the slide cut short had
    // reported too, 12 that the first action was still being run.
    EXPECT_EQ(runs, 11);
}

TEST(BarsMenuActions, AMenuEntryShowsItsScreenAndSlidesTheMenuOut) {
    // Builds its own run instead of using the fixture, because the order screen has to be
    // registered for "My Orders" to have something to show.
    CatalogueRun run(testing_app::CatalogueSettings(), [](testing_app::AppTestRun& app) { app.AddPanel<OrderPanel>(); });
    run.LoadCatalogue({Item("E1", "Male", false), Item("E2", "Male", true), Item("E3", "Female", false)});
    run.App().Gui().ShowPanelOnly("Home Panel", true, nullptr);
    auto& menu = *run.Top().MoreDetailPanel;
    auto& list = run.Find("TopPanel/MoreDetailPanel/MoreDetailButtonParent");
    ASSERT_EQ(list.ChildCount(), 4u);
    EXPECT_EQ(list.Child(0)->Name(), "Men Wear");
    EXPECT_EQ(list.Child(0)->Find("Text")->GetComponent<engine::Text>()->GetText(), "Men Wear");

    run.Top().ToggleMoreDetailPanel();
    // Lets the opening slide finish, so the entry is clicked on a menu at rest.
    run.App().Seconds(0.4);
    run.Click("TopPanel/MoreDetailPanel/MoreDetailButtonParent/Men Wear");
    EXPECT_TRUE(run.Shop().IsVisible());
    EXPECT_EQ(run.Shop().TitleText->GetText(), "Men Wear");
    // Of the three records only E1 is left: E3 is in the other category, and E2 is a hot offer,
    // which the category list leaves out.
    EXPECT_EQ(run.VisibleTiles(), (std::vector<std::string>{"E1"}));
    EXPECT_FALSE(menu.IsActive);
    run.App().Seconds(0.4);
    EXPECT_FLOAT_EQ(menu.GetObject()->Rect().OffsetMin().x, -280);

    // "My Orders" from the open menu: the order screen, and the menu slides out.
    run.Top().ToggleMoreDetailPanel();
    run.App().Seconds(0.4);
    run.Click("TopPanel/MoreDetailPanel/MoreDetailButtonParent/My Orders");
    // Checked right after the click with no time run: the screen switches at once, the shop goes,
    // and both bars stay.
    EXPECT_TRUE(run.App().Gui().GetPanel<OrderPanel>()->IsVisible());
    EXPECT_FALSE(run.Shop().IsVisible());
    EXPECT_TRUE(run.Top().IsVisible());
    EXPECT_TRUE(run.Bottom().IsVisible());
    EXPECT_FALSE(menu.IsActive);
    run.App().Seconds(0.1);
    // 0.1 s after the click the menu is still on its way, so the switch of screens above did not
    // wait for the slide.
    EXPECT_GT(menu.GetObject()->Rect().OffsetMin().x, -280) << "still sliding";
    run.App().Seconds(0.3);
    EXPECT_FLOAT_EQ(menu.GetObject()->Rect().OffsetMin().x, -280);
}

TEST_F(BarsTest, OnlyEntriesWithACounterShowOneAndTakeTheCounterText) {
    auto& menu = Menu();
    ASSERT_EQ(menu.MoreDetailItemList.size(), 4u);
    // Set once for the whole menu, so each entry has to decide by its own IsCounter whether to
    // take the text. The loop checks the counter, its text and the text's visibility separately.
    menu.SetCounterText("3");
    for (const auto& item : menu.MoreDetailItemList) {
        auto* counter = item->Button()->GetObject()->Find("Counter");
        EXPECT_EQ(counter->ActiveSelf(), item->IsCounter) << item->ItemName;
        EXPECT_EQ(counter->Child(0)->GetComponent<engine::Text>()->GetText(), item->IsCounter ? "3" : "") << item->ItemName;
        EXPECT_EQ(counter->Child(0)->ActiveSelf(), item->IsCounter) << item->ItemName;
    }
}

TEST_F(BarsTest, TheFirstBottomButtonStartsSelectedAndEachClickMovesTheSelection) {
    // Nothing has been clicked yet, so this selection comes from the start alone.
    EXPECT_EQ(IconColour("Home"), Selected);
    EXPECT_EQ(IconColour("Shop"), Default);
    EXPECT_EQ(IconColour("Cart"), Default);
    EXPECT_EQ(run.Find("BottomPanel/ButtonParent/Shop/Text").GetComponent<engine::Text>()->GetText(), "Shop");

    // With the side menu open: the menu closes, the screen switches, then the button is selected.
    run.Top().ToggleMoreDetailPanel();
    run.Click("BottomPanel/ButtonParent/Shop");
    // No time has run since the click, so this is the menu's state and not the end of its slide.
    EXPECT_FALSE(run.Top().MoreDetailPanel->IsActive);
    EXPECT_TRUE(run.Shop().IsVisible());
    EXPECT_FALSE(run.Home().IsVisible());
    EXPECT_EQ(run.Shop().TitleText->GetText(), "Hot Offer");
    // The second button carries the hot-offer action, and M2 is the only hot offer loaded in
    // SetUp.
    EXPECT_EQ(run.VisibleTiles(), (std::vector<std::string>{"M2"}));
    EXPECT_EQ(IconColour("Shop"), Selected);
    EXPECT_EQ(IconColour("Home"), Default);

    // Changes what the shop lists without touching the bottom bar. The shop is still the screen
    // shown, so its button must stay lit after the next frame.
    run.Top().ShowShopPanel("Male");
    run.App().Frames(1);
    EXPECT_EQ(IconColour("Shop"), Selected);

    run.Click("BottomPanel/ButtonParent/Home");
    EXPECT_TRUE(run.Home().IsVisible());
    EXPECT_FALSE(run.Shop().IsVisible());
    EXPECT_EQ(IconColour("Home"), Selected);
    EXPECT_EQ(IconColour("Shop"), Default);
}

TEST_F(BarsTest, TheSelectionFollowsTheScreenShownHoweverItWasReached) {
    auto labelColour = [&](const std::string& menuName) {
        return run.Find("BottomPanel/ButtonParent/" + menuName + "/Text").GetComponent<engine::Text>()->GetColor();
    };
    // Returns all lit names rather than testing one, so two lit buttons, or none, fail the
    // comparison as well. On the way it checks that each label agrees with its icon.
    auto selected = [&] {
        std::vector<std::string> lit;
        for (const char* name : {"Home", "Shop", "Cart"})
            if (IconColour(name) == Selected) {
                EXPECT_EQ(labelColour(name), Selected) << "the label is lit with its icon";
                lit.push_back(name);
            } else {
                // An unselected label has a colour setting of its own, so it is not compared with
                // the icons' Default.
                EXPECT_EQ(labelColour(name), run.Bottom().DefaultLabelColor) << name;
            }
        return lit;
    };
    using Lit = std::vector<std::string>;
    // A frame is run before reading the selection, here and after each change of screen made
    // without a bottom button.
    run.App().Frames(1);
    EXPECT_EQ(selected(), Lit{"Home"});

    // A home tile and the side menu lead to the shop: its button is lit.
    run.Home().ShowShopPanel("Male");
    run.App().Frames(1);
    EXPECT_EQ(selected(), Lit{"Shop"});
    // Going home first puts the light back on Home; otherwise Shop would still be lit from the
    // step above and the wishlist check would prove nothing.
    run.Click("BottomPanel/ButtonParent/Home");
    run.Top().ShowWishlistPanel();
    run.App().Frames(1);
    EXPECT_EQ(selected(), Lit{"Shop"});

    // Signing out and in again ends on the home screen, with Home lit.
    bool hidden = false;
    // The callback reports when the panels are gone. The second run below gives it time, and the
    // assertion keeps the sign-in step from starting on a screen still visible.
    run.App().Gui().DeactivateAllPanel([&] { hidden = true; });
    run.App().Seconds(1);
    ASSERT_TRUE(hidden);
    run.Home().Activate(nullptr);
    run.App().Frames(1);
    EXPECT_TRUE(run.Home().IsVisible());
    EXPECT_EQ(selected(), Lit{"Home"});
}

TEST(BarsLook, TheBottomLabelsReadAtLeastFourAndAHalfToOneOnTheBar) {
    // Relative luminance and contrast ratio as the accessibility guidelines define them.
    auto luminance = [](const engine::Color& c) {
        // Turns a stored channel value into linear light: a straight division for very dark
        // values, a power curve above. 0 stays 0 and 1 stays 1, so white has a luminance of 0.2126
        // + 0.7152 + 0.0722 = 1.
        auto channel = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
    };
    // Puts the lighter colour on top, so the order of the arguments does not matter. Equal colours
    // give 1, and black on white gives 1.05 / 0.05 = 21.
    auto contrast = [&](const engine::Color& a, const engine::Color& b) {
        float la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
    };
    auto settings = testing_app::CatalogueSettings();
    // Removes the test's own colours, so that the built-in defaults are measured. With them left
    // in, the result would say nothing about an app without these settings.
    settings["BottomPanel"].erase("DefaultButtonColor");
    settings["BottomPanel"].erase("SelectedButtonColor");
    CatalogueRun run(settings);
    const engine::Color bar = run.Find("BottomPanel/ButtonParent").GetComponent<engine::Image>()->GetColor();
    EXPECT_GE(contrast(run.Bottom().DefaultLabelColor, bar), 4.5f);
    EXPECT_GE(contrast(run.Bottom().SelectedButtonColor, bar), 4.5f);
    auto* label = run.Find("BottomPanel/ButtonParent/Home/Text").GetComponent<engine::Text>();
    EXPECT_GE(label->FontSize(), 12.0f);
}

TEST_F(BarsTest, TheCartCounterIsEmptyUntilACartIsLoadedThenCountsItsLines) {
    auto& counter = run.Find("BottomPanel/ButtonParent/Cart/Counter");
    auto* text = counter.Find("CounterText")->GetComponent<engine::Text>();
    EXPECT_TRUE(counter.ActiveSelf());
    // Called without a cart, before any is loaded. The counter object stays active and only its
    // text is hidden, so the two are checked separately.
    run.Bottom().RefreshCart();
    EXPECT_EQ(text->GetText(), "");
    EXPECT_FALSE(text->GetObject()->ActiveSelf()) << "no empty badge";
    Cart cart;
    // Three null lines are enough, because the badge shows the number of lines and not of pieces.
    // RefreshCart must therefore not look into them.
    cart.ItemDataList.resize(3);
    run.Bottom().RefreshCart(&cart);
    EXPECT_EQ(text->GetText(), "3");
    EXPECT_TRUE(text->GetObject()->ActiveSelf());
    EXPECT_FALSE(run.Find("BottomPanel/ButtonParent/Home/Counter").ActiveSelf()) << "only the counter button has one";
}

TEST(BarsBottomButtons, AButtonShowsExactlyTheScreenItNames) {
    auto settings = testing_app::CatalogueSettings();
    // Home has no PanelName and is found by its label, while Order names its screen outright. The
    // two entries cover both ways of choosing a screen.
    settings["BottomPanel"]["ButtonList"] = nlohmann::ordered_json::parse(R"([
        {"MenuName": "Home", "IconSprite": "home"},
        {"MenuName": "Order", "PanelName": "Order Panel", "IconSprite": "order"}
    ])");
    CatalogueRun run(settings, [](testing_app::AppTestRun& app) {
        app.AddPanel<OrderPanel>();
        app.AddPanel<OrderDetailPanel>();
    });
    run.LoadCatalogue({Item("B1", "Male", false)});
    run.App().Gui().ShowPanelOnly("Home Panel", true, nullptr);
    auto& gui = run.App().Gui();
    EXPECT_EQ(run.Find("BottomPanel/ButtonParent/Order/Text").GetComponent<engine::Text>()->GetText(), "Order") << "the label stays";

    run.Click("BottomPanel/ButtonParent/Order");
    EXPECT_TRUE(gui.GetPanel<OrderPanel>()->IsVisible());
    EXPECT_FALSE(gui.GetPanel<OrderDetailPanel>()->IsVisible()) << "\"Order\" alone is in both class names";
    EXPECT_FALSE(run.Home().IsVisible());

    // Without a configured screen the label names it, as contained in the class name.
    run.Click("BottomPanel/ButtonParent/Home");
    EXPECT_TRUE(run.Home().IsVisible());
    EXPECT_FALSE(gui.GetPanel<OrderPanel>()->IsVisible());
}

TEST(PanelSettingsValues, WrongKindsAreLoggedAndTheDefaultsKept) {
    // Each change below breaks one value in a different way: an unreadable colour, a text for a
    // yes-or-no value, a number for a list entry and a text for a whole list.
    auto settings = testing_app::CatalogueSettings();
    settings["BottomPanel"]["DefaultButtonColor"] = "not a colour";
    settings["BottomPanel"]["ButtonList"][0]["IsCounter"] = "yes";
    settings["MoreDetailPanel"]["MoreDetailItemList"][1] = 7;
    settings["HomePanel"]["ContentItemDataList"] = "none";
    CatalogueRun run(settings);
    // Only the broken entry is dropped: 4 configured less 1 leaves 3, and the entries around it
    // survive.
    EXPECT_EQ(run.Top().MoreDetailPanel->MoreDetailItemList.size(), 3u);
    EXPECT_FALSE(run.Bottom().ButtonList[0]->IsCounter);
    // With no usable setting the colour comes from the current theme.
    EXPECT_EQ(run.Bottom().DefaultButtonColor, Theme::Current().Color("MutedText"));
    EXPECT_TRUE(run.Home().ContentItemDataList.empty());
    std::size_t logged = 0;
    // rfind with position 0 matches only at the start of the line, and the true or false result is
    // added as 1 or 0.
    for (const auto& line : run.App().Log().Lines()) logged += line.Text.rfind("[PanelSettings]", 0) == 0;
    // One line for each of the four broken values; further lines from the same source do no harm.
    EXPECT_GE(logged, 4u);
}
