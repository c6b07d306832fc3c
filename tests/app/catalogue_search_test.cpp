// The shop panel's search with its real templates: what each search shows
// within each selection, the line for no result, typing in the field, the
// back key, a configured search entry and pushed changes while searching.

#include <gtest/gtest.h>

#include "catalogue_fixture.h"

#include "app/Items/ShopItem.h"
#include "app/Layout/ActionTable.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/ShopPanel.h"
#include "app/Panels/TopPanel.h"
#include "app/Records/ShopItemData.h"
#include "engine/input/EventSystem.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"

using testing_app::CatalogueRun;

namespace {

using Strings = std::vector<std::string>;

std::shared_ptr<ShopItemData> Named(const std::string& id, const std::string& category, bool favorite, const std::string& name,
                                    const std::string& description = "") {
    auto item = testing_app::Item(id, category, favorite);
    item->ItemName = name;
    item->ItemDescription = description;
    return item;
}

// Counts the frames in which the screens hear the back key.
struct BackKeyListener : engine::Behaviour {
    int heard = 0;
    void Update() override {
        if (engine::Input::BackKeyUp()) ++heard;
    }
};

struct ShopSearchTest : ::testing::Test {
    CatalogueRun run;
    void SetUp() override {
        run.LoadCatalogue({Named("S1", "Male", false, "Kemeja Oxford Biru", "Katun lembut, kerah button-down"),
                           Named("S2", "Male", false, "Kemeja Flanel Merah", "Motif kotak"),
                           Named("S3", "Female", false, "Blus Crème", "Sifon tipis"),
                           Named("S4", "Male", true, "Jaket Denim Biru", "Jaket klasik"),
                           Named("S5", "Female", false, "Gaun Batik Modern", "Batik cap dari Pekalongan"),
                           Named("S6", "Male", false, "Kaos Levi's")});
        run.App().Gui().ShowPanelOnly("Shop Panel", false, nullptr);
    }
    ShopPanel& Shop() { return run.Shop(); }
    engine::InputField& Field() { return *Shop().SearchInputField; }
    bool NoMatchShown() { return Shop().NoMatchText->GetObject()->ActiveInHierarchy(); }
    void PressBack() {
        engine::Input::PressBackKey();
        run.App().Frames(1);
    }
};

} // namespace

TEST_F(ShopSearchTest, ASearchFiltersTheTilesOfTheSelection) {
    FirebaseAuthenticationManager::Instance()->ProfileData->WishlistItemId = {"S4", "S1", "S3"};
    struct Case {
        std::string selection, search;
        Strings shown;
    } cases[] = {
        {"Male", "kemeja biru", {"S1"}},
        {"Male", "KEMEJA", {"S1", "S2"}},
        {"Male", "biru", {"S1"}},                  // the blue jacket is a hot offer, not under Male
        {"Hot Offer", "biru", {"S4"}},
        {"Wishlist", "biru", {"S1", "S4"}},
        {"Female", "creme", {"S3"}},
        {"Female", "CRÈME", {"S3"}},
        {"Female", "pekalongan", {"S5"}},          // from the description
        {"Male", "kem bir", {"S1"}},               // half typed
        {"Male", "levis", {"S6"}},
        {"Male", "meja", {}},
        {"Male", "kemeja hijau", {}},
        {"Female", "kemeja", {}},                  // only within the selection
        {"Male", "   ", {"S1", "S2", "S6"}},
        {"Male", "", {"S1", "S2", "S6"}},
    };
    for (const auto& c : cases) {
        Shop().SetCategory(c.selection);
        Shop().SetSearch(c.search);
        EXPECT_EQ(run.VisibleTiles(), c.shown) << c.selection << " / " << c.search;
        EXPECT_EQ(NoMatchShown(), c.shown.empty()) << c.selection << " / " << c.search;
        EXPECT_EQ(Field().GetText(), c.search);
    }
    // An empty selection without a search says nothing of matches.
    FirebaseAuthenticationManager::Instance()->ProfileData->WishlistItemId.clear();
    Shop().SetCategory("Wishlist");
    EXPECT_EQ(run.VisibleTiles(), Strings{});
    EXPECT_FALSE(NoMatchShown());
    EXPECT_EQ(Shop().NoMatchText->GetText(), "Tidak ada barang yang cocok");
}

TEST_F(ShopSearchTest, TypingFiltersAsTheCustomerTypesAndANewSelectionStartsWithoutASearch) {
    Shop().SetCategory("Male");
    Field().Focus();
    Field().TypeText("kemeja");
    EXPECT_EQ(run.VisibleTiles(), (Strings{"S1", "S2"}));
    for (char c : std::string(" me")) Field().OnTextInput(std::string(1, c));
    EXPECT_EQ(run.VisibleTiles(), Strings{"S2"});
    EXPECT_EQ(Shop().SearchText(), "kemeja me");
    for (int i = 0; i < 3; ++i) Field().OnKey(engine::Key::Backspace, {});
    EXPECT_EQ(run.VisibleTiles(), (Strings{"S1", "S2"}));
    Field().TypeText("xyz");
    EXPECT_TRUE(NoMatchShown());

    Shop().SetCategory("Hot Offer");
    EXPECT_EQ(Field().GetText(), "");
    EXPECT_EQ(Shop().SearchText(), "");
    EXPECT_FALSE(NoMatchShown());
    EXPECT_EQ(run.VisibleTiles(), Strings{"S4"});
}

TEST_F(ShopSearchTest, TheBackKeyClosesTheKeyboardThenClearsTheSearchThenGoesOnAsBefore) {
    Shop().SetCategory("Male");
    Field().Focus();
    Field().TypeText("kemeja");
    PressBack();
    EXPECT_FALSE(Field().IsFocused());
    EXPECT_EQ(Shop().SearchText(), "kemeja");

    // The side menu lies over the screen: the press closes it, the search stays.
    run.Top().ToggleMoreDetailPanel();
    run.App().Frames(30);
    ASSERT_TRUE(run.Top().IsMenuOpen());
    PressBack();
    run.App().Frames(30);
    EXPECT_FALSE(run.Top().IsMenuOpen());
    EXPECT_EQ(Shop().SearchText(), "kemeja");

    auto* screens = run.App().Scene().Root().CreateChild("Screens")->AddComponent<BackKeyListener>();
    PressBack();
    EXPECT_EQ(Shop().SearchText(), "");
    EXPECT_EQ(Field().GetText(), "");
    EXPECT_EQ(run.VisibleTiles(), (Strings{"S1", "S2", "S6"}));
    EXPECT_EQ(screens->heard, 0) << "the search took the press";

    // Nothing left to clear: the press goes to the screens as before.
    PressBack();
    EXPECT_EQ(screens->heard, 1);
    EXPECT_EQ(run.VisibleTiles(), (Strings{"S1", "S2", "S6"}));

    // A search left behind on a hidden panel takes no press.
    Shop().SetSearch("kaos");
    run.App().Gui().ShowPanelOnly("Home Panel", false, nullptr);
    PressBack();
    EXPECT_EQ(screens->heard, 2);
    EXPECT_EQ(Shop().SearchText(), "kaos");
    run.App().Gui().ShowPanelOnly("Shop Panel", false, nullptr);
    PressBack();
    EXPECT_EQ(Shop().SearchText(), "");
    EXPECT_EQ(screens->heard, 2);
}

TEST_F(ShopSearchTest, AConfiguredEntryOpensThePanelOnASearch) {
    run.App().Gui().ShowPanelOnly("Home Panel", false, nullptr);
    ASSERT_TRUE(ActionTable::Invoke("TopPanel.ShowShopSearch", "batik"));
    run.App().Frames(30);
    EXPECT_TRUE(Shop().IsVisible());
    EXPECT_EQ(Shop().TitleText->GetText(), "Semua Barang");
    EXPECT_EQ(Field().GetText(), "batik");
    EXPECT_EQ(run.VisibleTiles(), Strings{"S5"});

    // The whole catalogue, hot offers too.
    ASSERT_TRUE(ActionTable::Invoke("ShopPanel.ShowSearch", "biru"));
    EXPECT_EQ(run.VisibleTiles(), (Strings{"S1", "S4"}));
    // Within a selection.
    ASSERT_TRUE(ActionTable::Invoke("TopPanel.ShowShopSearch", "Male|biru"));
    EXPECT_EQ(Shop().TitleText->GetText(), "Men Wear");
    EXPECT_EQ(Field().GetText(), "biru");
    EXPECT_EQ(run.VisibleTiles(), Strings{"S1"});
    PressBack();
    EXPECT_EQ(run.VisibleTiles(), (Strings{"S1", "S2", "S6"}));
}

TEST_F(ShopSearchTest, PushedChangesWhileSearchingFollowTheSearch) {
    auto& store = FirebaseDatabaseManager::ShopItemDatabase();
    Shop().SetCategory("Male");
    Shop().SetSearch("flanel");
    EXPECT_EQ(run.VisibleTiles(), Strings{"S2"});

    // Renamed: the tile's search text follows the new record.
    auto renamed = Named("S2", "Male", false, "Kemeja Katun Merah");
    store.List[1] = renamed;
    store.OnDatabaseChanged.Invoke(renamed, ChangeStatusEnum::Changed);
    EXPECT_EQ(run.VisibleTiles(), Strings{});
    EXPECT_TRUE(NoMatchShown());

    // A new record that matches gets its tile shown; the line goes.
    auto added = Named("S7", "Male", false, "Celana Flanel");
    store.List.push_back(added);
    store.OnDatabaseChanged.Invoke(added, ChangeStatusEnum::Changed);
    EXPECT_EQ(run.VisibleTiles(), Strings{"S7"});
    EXPECT_FALSE(NoMatchShown());

    // Removed: nothing matches again.
    std::erase(store.List, added);
    store.OnDatabaseChanged.Invoke(added, ChangeStatusEnum::Removed);
    EXPECT_TRUE(NoMatchShown());
}
