// The shop panel with its real templates: the selections, the wishlist
// hearts, the count of picture reports, and pushed changes after the build.

#include <gtest/gtest.h>

#include "catalogue_fixture.h"

#include "app/Items/ShopItem.h"
#include "app/Items/Slideshow.h"
#include "app/Items/SlideshowItem.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/BottomPanel.h"
#include "app/Panels/BusyPanel.h"
#include "app/Panels/HomePanel.h"
#include "app/Panels/ShopPanel.h"
#include "app/Panels/TopPanel.h"
#include "app/Records/ShopItemData.h"
#include "engine/assets/Texture.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Button.h"
#include "engine/input/EventSystem.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Text.h"

using testing_app::CatalogueRun;
using testing_app::Item;

namespace {

using Strings = std::vector<std::string>;

// Six records are enough to tell the selection rules apart. A2 and A4 carry the flag that makes
// them hot offers, A5 spells its category in lower case, and A6 has a category that none of the
// tests here selects. The expected lists follow this load order, so moving a record changes them.
struct ShopPanelTest : ::testing::Test {
    CatalogueRun run;
    void SetUp() override {
        run.LoadCatalogue({Item("A1", "Male", false), Item("A2", "Male", true), Item("A3", "Female", false), Item("A4", "Female", true),
                           Item("A5", "male", false), Item("A6", "Kids", false)});
    }
    std::string Title() { return run.Shop().TitleText->GetText(); }
    // A reference into the profile itself, so tests both read and assign the live list. Writing to
    // it alone redraws nothing; the tests select a category or click a heart afterwards.
    std::vector<std::string>& Wishlist() { return FirebaseAuthenticationManager::Instance()->ProfileData->WishlistItemId; }
};

} // namespace

TEST_F(ShopPanelTest, EachSelectionShowsExactlyItsTilesUnderItsTitle) {
    struct Case {
        std::string category;
        Strings shown;
        std::string title;
    } cases[] = {
        {"Hot Offer", {"A2", "A4"}, "Hot Offer"},
        // The title maps exactly, the filter ignores case; hot offers stay out of their category.
        {"male", {"A1", "A5"}, "male"},
        {"Male", {"A1", "A5"}, "Men Wear"},
        {"Female", {"A3"}, "Women Wear"},
        {"FEMALE", {"A3"}, "FEMALE"},
        {"Wishlist", {}, "Wishlist"},
        {"Nothing Here", {}, "Nothing Here"},
    };
    // The cases share one panel, so each must also bring back tiles that the one before it hid:
    // after "Hot Offer" leaves A2 and A4, "male" has to show A1 and A5 again.
    for (const auto& c : cases) {
        run.Shop().SetCategory(c.category);
        EXPECT_EQ(run.VisibleTiles(), c.shown) << c.category;
        EXPECT_EQ(Title(), c.title) << c.category;
    }
    EXPECT_EQ(run.Shop().ShopItemList.size(), 6u) << "hiding keeps every tile and every record";
    EXPECT_EQ(FirebaseDatabaseManager::ShopItemDatabase().List.size(), 6u);
}

TEST_F(ShopPanelTest, TilesShowNamePriceIdAndThePlaceholderUntilAPictureArrives) {
    // The tile is reached through its record, which also proves that the load linked the two.
    auto record = FirebaseDatabaseManager::ShopItemDatabase().GetItemById("A3");
    auto* tile = record->ShopItem.Get();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetObject()->Name(), "A3");
    EXPECT_EQ(tile->ShopDataId, "A3");
    EXPECT_EQ(tile->TitleText->GetText(), "Item A3");
    EXPECT_EQ(tile->PriceText->GetText(), "Rp100.000");
    EXPECT_EQ(tile->IconImage->GetSprite()->Name, "null");

    // A picture 400 wide and 600 high keeps its proportions on the tile.
    record->OnPictureRetrieved(engine::SolidTexture(400, 600, 0xff0000ff, "icon.jpg"));
    // 400 / 600 is 0.66667. The check on the fitter is looser because its expected value is
    // already rounded to four digits.
    EXPECT_NEAR(record->ImageRatio(), 400.0f / 600.0f, 1e-6);
    EXPECT_EQ(tile->IconImage->GetSprite(), record->ItemIcon);
    EXPECT_NEAR(tile->IconImage->GetObject()->GetComponent<engine::AspectRatioFitter>()->AspectRatio(), 0.6667f, 1e-3);
}

TEST_F(ShopPanelTest, WishlistHeartsFollowTheProfileAndTheWishlistSelection) {
    // The list is filled before the selection is made, since choosing "Wishlist" filters by what
    // the profile holds at that moment.
    Wishlist() = {"A4", "A1"};
    run.Shop().SetCategory("Wishlist");
    EXPECT_EQ(run.VisibleTiles(), (Strings{"A1", "A4"})) << "catalogue order, not wishlist order";

    // A tile refreshes its heart whenever it becomes visible.
    run.Shop().SetActive(true);
    auto tile = [](const std::string& id) { return FirebaseDatabaseManager::ShopItemDatabase().GetItemById(id)->ShopItem.Get(); };
    EXPECT_TRUE(tile("A1")->Wishlisted());
    EXPECT_EQ(tile("A1")->WishlistButton->GetObject()->GetComponent<engine::Image>()->GetSprite(), tile("A1")->WishlistedSprite);

    // The heart toggles the profile's wishlist; the tile's look follows once the save has finished (here it fails: no database).
    run.Shop().SetCategory("Male");
    run.Click("ShopPanel/Content/ShopItemScroll/Viewport/ShopItemDataParent/A5/PictureArea/WishlistButton");
    run.App().Frames(3);
    // A5 was not listed, so the click appends it at the end. The later click on A1 takes it out
    // and leaves the order of the others alone.
    EXPECT_EQ(Wishlist(), (Strings{"A4", "A1", "A5"}));
    EXPECT_TRUE(tile("A5")->Wishlisted());
    run.Click("ShopPanel/Content/ShopItemScroll/Viewport/ShopItemDataParent/A1/PictureArea/WishlistButton");
    run.App().Frames(3);
    EXPECT_EQ(Wishlist(), (Strings{"A4", "A5"}));
    EXPECT_FALSE(tile("A1")->Wishlisted());
    EXPECT_EQ(tile("A1")->WishlistButton->GetObject()->GetComponent<engine::Image>()->GetSprite(), tile("A1")->NormalWishlistSprite);
    EXPECT_FALSE(run.App().Gui().GetPanel<BusyPanel>()->IsVisible()) << "the overlay of the save is gone";
}

TEST(ShopPanelScroll, EveryNewSelectionStartsAtTheTop) {
    CatalogueRun run;
    std::vector<std::shared_ptr<ShopItemData>> records;
    // Enough tiles in each selection to fill several screens.
    for (int i = 0; i < 40; ++i) {
        // Odd numbers are Male and even ones Female, while every fourth is a hot offer and so
        // drops out of Female. That gives 20 Male, 10 Female and 10 hot offer tiles; the wishlist
        // below takes 13 across all of them.
        const char* category = i % 2 ? "Male" : "Female";
        // Starting at 100 gives every id the same length, B100 to B139.
        records.push_back(Item("B" + std::to_string(100 + i), category, i % 4 == 0));
    }
    run.LoadCatalogue(records);
    auto& wishlist = FirebaseAuthenticationManager::Instance()->ProfileData->WishlistItemId;
    for (int i = 1; i < 40; i += 3) wishlist.push_back("B" + std::to_string(100 + i));
    auto& scroll = *run.Find("ShopPanel/Content/ShopItemScroll").GetComponent<engine::ScrollRect>();
    auto& events = engine::EventSystem::Of(run.App().Scene());
    // The panel is opened and given a frame before the viewport is measured, so that the rectangle
    // used for the wheel position and the final checks comes from a finished layout.
    run.Home().ShowShopPanel("Female");
    run.App().Frames(1);
    const engine::Rect viewport = scroll.Viewport()->WorldRect();

    const struct {
        const char* name;
        std::function<void()> choose;
    } selections[] = {
        {"a category from the home screen", [&] { run.Home().ShowShopPanel("Male"); }},
        {"hot offers from the home screen", [&] { run.Home().ShowHotOfferPanel(); }},
        {"the wishlist from the side menu", [&] { run.Top().ShowWishlistPanel(); }},
        {"a category from the side menu", [&] { run.Top().ShowShopPanel("Female"); }},
        {"hot offers from the bottom bar", [&] { run.Bottom().ShowHotOffer(); }},
        {"the same category again", [&] { run.Top().ShowShopPanel("Female"); }},
    };
    // Each round scrolls the list that the previous choice left on screen, so the order of the
    // entries decides which list is left behind.
    for (const auto& selection : selections) {
        SCOPED_TRACE(selection.name);
        // The customer scrolls down the list on screen, then chooses.
        for (int step = 0; step < 5; ++step) events.Wheel({viewport.x + viewport.width / 2, viewport.y + 200}, {0, -3});
        run.App().Frames(10);
        // Without this the test could pass on a list that never moved, as its offset would be zero
        // all along.
        ASSERT_GT(scroll.ScrollOffset().y, 100.0f) << "the list was scrolled";
        selection.choose();
        run.App().Frames(2);
        EXPECT_EQ(scroll.ScrollOffset().y, 0.0f);
        EXPECT_EQ(scroll.Velocity().y, 0.0f) << "no glide carries on from the last list";
        // Its first tile is in view at the top.
        auto visible = run.VisibleTiles();
        ASSERT_FALSE(visible.empty());
        auto* first = FirebaseDatabaseManager::ShopItemDatabase().GetItemById(visible.front())->ShopItem.Get();
        // The first tile may sit up to 40 below the viewport's top edge, which leaves room for
        // padding but not for a row scrolled out of view.
        EXPECT_GE(first->GetObject()->WorldRect().y, viewport.y);
        EXPECT_LT(first->GetObject()->WorldRect().y, viewport.y + 40);
    }
}

TEST(ShopPanelReports, TheOverlayStaysUntilTheLastReportAndTheSlideshowIsBuiltThen) {
    CatalogueRun run;
    // Three records with picture addresses: their fetches would report later, so the reports come by hand here.
    auto& store = FirebaseDatabaseManager::ShopItemDatabase();
    // The list is filled directly instead of through the loader, so no report arrives by itself.
    // Its three entries make the third call below the last of the series.
    store.List = {Item("B1", "Male", true), Item("B2", "Male", false), Item("B3", "Female", true)};
    auto* busy = run.App().Gui().GetPanel<BusyPanel>();
    auto& slideshow = *run.Home().Slideshow;
    auto& shop = run.Shop();
    shop.CheckItemShop();
    EXPECT_TRUE(busy->IsVisible());
    EXPECT_EQ(shop.Counter(), 1);
    shop.CheckItemShop();
    EXPECT_TRUE(busy->IsVisible());
    EXPECT_TRUE(slideshow.Items().empty());
    shop.CheckItemShop();
    EXPECT_FALSE(busy->IsVisible());
    EXPECT_EQ(shop.Counter(), 0) << "the next series starts again";
    // Only the hot offers B1 and B3 become slides, in store order, so B3 is at index 1.
    ASSERT_EQ(slideshow.Items().size(), 2u);
    EXPECT_EQ(slideshow.Items()[1]->Data()->ItemId, "B3");
    // Three reports came in, but the overlay was opened only once for the series.
    EXPECT_EQ(run.App().Log().Count("[GuiManager] Busy panel: True"), 1u);

    // Records without picture address count as reported at once: a load of them closes its series by itself.
    run.LoadCatalogue({Item("C1", "Male", true), Item("C2", "Male", false)});
    EXPECT_FALSE(busy->IsVisible());
    // One slide and not three: the second series replaces the slides of the first.
    ASSERT_EQ(slideshow.Items().size(), 1u);
    EXPECT_EQ(slideshow.Items()[0]->Data()->ItemId, "C1");
}

TEST_F(ShopPanelTest, APushedChangeKeepsTheTileAndAppliesTheSelectionToTheNewRecord) {
    auto& store = FirebaseDatabaseManager::ShopItemDatabase();
    run.Shop().SetCategory("Male");
    // This shared pointer keeps the old record alive after its place in the store is overwritten,
    // so its tile link and picture can still be checked.
    auto old = store.GetItemById("A1");
    auto* tile = old->ShopItem.Get();
    // Gives the old record a real picture; otherwise the later comparison of icons could hold with
    // both empty.
    old->OnPictureRetrieved(engine::SolidTexture(10, 20, 0xffffffff, "icon.jpg"));

    // The store replaces the record in place, then tells its listeners.
    auto changed = Item("A1", "Male", true, 250000);
    // The new record must carry the same picture address, as that is the condition for keeping the
    // picture.
    changed->ItemIconUrl = old->ItemIconUrl;
    store.List[0] = changed;
    store.OnDatabaseChanged.Invoke(changed, ChangeStatusEnum::Changed);
    EXPECT_EQ(changed->ShopItem.Get(), tile) << "the tile is taken over, not rebuilt";
    // The link moves with the tile, so the two records never both claim it.
    EXPECT_FALSE(old->ShopItem);
    EXPECT_EQ(tile->PriceText->GetText(), "Rp250.000");
    EXPECT_EQ(changed->ItemIcon, old->ItemIcon) << "the same address keeps the picture";
    // No category is chosen again here; the notification alone applies the current "Male"
    // selection to the changed record.
    EXPECT_EQ(run.VisibleTiles(), (Strings{"A5"})) << "now a hot offer: out of its category";
    run.Shop().SetCategory("Hot Offer");
    EXPECT_EQ(run.VisibleTiles(), (Strings{"A1", "A2", "A4"}));

    // A removal takes the tile away.
    auto removed = store.GetItemById("A2");
    // The record leaves the store first and the listeners hear of it afterwards, the same order as
    // for a change. The local pointer keeps it valid for the call and the check of its link.
    std::erase(store.List, removed);
    store.OnDatabaseChanged.Invoke(removed, ChangeStatusEnum::Removed);
    EXPECT_EQ(run.Shop().ShopItemList.size(), 5u);
    EXPECT_FALSE(removed->ShopItem);
    EXPECT_EQ(run.VisibleTiles(), (Strings{"A1", "A4"}));
}
