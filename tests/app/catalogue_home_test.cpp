// The home screen: its slideshow of hot offers, its paging, how it is shown,
// and its configured tiles.

#include <gtest/gtest.h>

#include "catalogue_fixture.h"

#include "app/Items/ContentItem.h"
#include "app/Items/Slideshow.h"
#include "app/Items/SlideshowItem.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/BottomPanel.h"
#include "app/Panels/FaderPanel.h"
#include "app/Panels/HomePanel.h"
#include "app/Panels/ShopPanel.h"
#include "app/Panels/TopPanel.h"
#include "app/Records/ShopItemData.h"
#include "engine/assets/Texture.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

using testing_app::CatalogueRun;
using testing_app::Item;

namespace {

// Lists the ids in page order, so a comparison checks the choice of records and their order
// together.
std::vector<std::string> PageIds(const Slideshow& slideshow) {
    std::vector<std::string> ids;
    for (const auto& page : slideshow.Items()) ids.push_back(page->Data()->ItemId);
    return ids;
}

} // namespace

TEST(HomeSlideshow, PagesAreTheFirstFiveHotOffersInCatalogueOrder) {
    CatalogueRun run;
    std::vector<std::shared_ptr<ShopItemData>> records;
    // All but 2, 5, 6 and 11 are hot offers, which leaves eight: 1, 3, 4, 7, 8, 9, 10 and 12. The
    // gaps show that plain records are skipped, and the surplus that the list stops at five.
    for (int i = 1; i <= 12; ++i) records.push_back(Item("S" + std::to_string(i), "Male", i != 2 && i != 5 && i != 6 && i != 11));
    run.LoadCatalogue(records);
    auto& slideshow = *run.Home().Slideshow;
    EXPECT_EQ(PageIds(slideshow), (std::vector<std::string>{"S1", "S3", "S4", "S7", "S8"}));
    EXPECT_EQ(slideshow.PageCount(), 5);
    EXPECT_EQ(slideshow.Items()[0]->ItemPriceText->GetText(), "Rp100.000");

    // A rebuild replaces the pages at once.
    FirebaseDatabaseManager::ShopItemDatabase().List = {Item("T1", "Female", true)};
    // The list was replaced without raising the load listeners, so the rebuild is asked for by
    // hand. No frame runs before the checks, so the old pages may not linger until the next one.
    slideshow.Initialize();
    EXPECT_EQ(PageIds(slideshow), (std::vector<std::string>{"T1"}));
    EXPECT_EQ(slideshow.PageCount(), 1);
}

TEST(HomeSlideshow, PagesEveryFiveSecondsWhileTheHomeScreenIsShownAndWrapsToTheFirst) {
    CatalogueRun run;
    // P2 is no hot offer, so there are three pages, numbered 0 to 2.
    run.LoadCatalogue({Item("P1", "Male", true), Item("P2", "Male", false), Item("P3", "Male", true), Item("P4", "Female", true)});
    auto& slideshow = *run.Home().Slideshow;
    run.App().Gui().ShowPanelOnly("Home Panel", true, nullptr);
    run.App().Frames(2);
    std::vector<int> pages;
    for (int i = 0; i < 5; ++i) {
        // One reading per five seconds: the first two move on to 1 and 2, the third wraps to 0,
        // and the round begins again.
        run.App().Seconds(5.0);
        pages.push_back(slideshow.CurrentPage());
    }
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 0, 1, 2}));

    // Hidden, it stops; shown again, it starts a fresh five seconds.
    run.App().Gui().ShowPanelOnly("Shop Panel", true, nullptr);
    EXPECT_FALSE(slideshow.IsAuto());
    // Long enough for two turns if the timer were still running, so an unchanged page shows that
    // it stopped.
    run.App().Seconds(12.0);
    EXPECT_EQ(slideshow.CurrentPage(), 2);
    run.App().Gui().ShowPanelOnly("Home Panel", true, nullptr);
    // 4.9 s is just short of a turn and the 0.2 s after it goes past one. Time left over from
    // before the screen was hidden would turn the page too early. The turn goes from 2, the last
    // page, to 0.
    run.App().Seconds(4.9);
    EXPECT_EQ(slideshow.CurrentPage(), 2);
    run.App().Seconds(0.2);
    EXPECT_EQ(slideshow.CurrentPage(), 0);
}

TEST(HomeSlideshow, APageShowsNameAndPriceOverAPictureCoveringItAndDotsFollowThePage) {
    CatalogueRun run;
    // Makes a flat grey texture of four bytes per pixel. Only its width and height matter here, as
    // they decide how the picture must be scaled to cover the strip.
    auto picture = [](int width, int height) {
        auto texture = std::make_shared<engine::Texture>();
        texture->Width = width;
        texture->Height = height;
        texture->Rgba.assign(static_cast<std::size_t>(width * height * 4), 200);
        return texture;
    };
    auto tall = Item("P1", "Male", true, 189000), wide = Item("P2", "Male", true, 75000), none = Item("P3", "Female", true);
    // One picture much taller and one much wider than the other, and a third record with none, so
    // covering is tested in both directions and without a picture. They are set before loading, so
    // the pages are built with them.
    tall->ItemIcon = picture(200, 300);
    wide->ItemIcon = picture(900, 100);
    run.LoadCatalogue({tall, wide, none});
    auto& slideshow = *run.Home().Slideshow;
    run.Home().SetActive(true);
    run.App().Frames(2);

    const struct {
        const char* name;
        const char* price;
    } pages[] = {{"Item P1", "Rp189.000"}, {"Item P2", "Rp75.000"}, {"Item P3", "Rp100.000"}};
    ASSERT_EQ(slideshow.Items().size(), 3u);
    const engine::Rect strip = slideshow.Viewport()->WorldRect();
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(pages[i].name);
        slideshow.GoToPage(static_cast<int>(i));
        // Waits a little longer than the slide lasts; measured during the slide, the picture would
        // still be off to one side.
        run.App().Seconds(slideshow.PageDuration + 0.1);
        auto& page = *slideshow.Items()[i];
        EXPECT_EQ(page.ItemNameText->GetText(), pages[i].name);
        EXPECT_EQ(page.ItemPriceText->GetText(), pages[i].price);
        // The picture covers the whole strip, tops together.
        const engine::Rect shown = page.IconImage->GetObject()->WorldRect();
        // Only the top must line up, to within half a unit. The other three sides may reach beyond
        // the strip but not fall short of it.
        EXPECT_NEAR(shown.y, strip.y, 0.5f);
        EXPECT_LE(shown.x, strip.x + 0.5f);
        EXPECT_GE(shown.x + shown.width, strip.x + strip.width - 0.5f);
        EXPECT_GE(shown.y + shown.height, strip.y + strip.height - 0.5f);
        // One dot per page; the current page's stands out.
        auto* dots = slideshow.PageDots.Get();
        std::vector<engine::Color> colours;
        // Inactive children are passed over, so three colours mean three dots on the screen.
        for (auto& dot : dots->Children())
            if (dot->ActiveSelf()) colours.push_back(dot->GetComponent<engine::Image>()->GetColor());
        ASSERT_EQ(colours.size(), 3u);
        for (std::size_t d = 0; d < 3; ++d) EXPECT_EQ(colours[d], d == i ? slideshow.CurrentDotColor : slideshow.DotColor) << d;
    }
    // If the two colours were equal, the dot comparisons above would pass whichever page was
    // marked.
    ASSERT_NE(slideshow.CurrentDotColor, slideshow.DotColor);

    // A single page has nowhere to go: no dots.
    FirebaseDatabaseManager::ShopItemDatabase().List = {Item("T1", "Female", true)};
    slideshow.Initialize();
    run.App().Frames(1);
    EXPECT_FALSE(slideshow.PageDots->ActiveSelf());
}

TEST(HomeSlideshow, WithoutHotOffersItIsEmptyAndPagingKeepsToPageZero) {
    CatalogueRun run;
    run.LoadCatalogue({Item("N1", "Male", false), Item("N2", "Female", false)});
    auto& slideshow = *run.Home().Slideshow;
    EXPECT_EQ(slideshow.PageCount(), 0);
    run.Home().SetActive(true);
    // Covers two turns of five seconds. With no pages there is nothing to wrap around to, so the
    // page must stay 0 while automatic paging remains on.
    run.App().Seconds(11.0);
    EXPECT_EQ(slideshow.CurrentPage(), 0);
    EXPECT_TRUE(slideshow.IsAuto());
}

TEST(HomeScreen, ActivatingItBehindTheCoverShowsItWithBarsTitleAndPaging) {
    CatalogueRun run;
    run.LoadCatalogue({Item("H1", "Male", true), Item("H2", "Male", true)});
    // After the loading screen: only the opaque cover is visible.
    auto* fader = run.App().Gui().GetPanel<FaderPanel>();
    // Shown by hand to recreate the state in which the home screen is first activated.
    fader->SetActive(true);
    bool activated = false;
    run.Home().Activate([&] { activated = true; });
    // No frame has run since Activate, so the screen and its bars are already up behind the cover
    // before the fade begins.
    EXPECT_TRUE(run.Home().IsVisible());
    EXPECT_TRUE(run.Top().IsVisible());
    EXPECT_TRUE(run.Bottom().IsVisible());
    EXPECT_EQ(run.Top().CurrentStateText->GetText(), "HOME");
    run.App().Seconds(1.0);
    EXPECT_TRUE(activated);
    EXPECT_FALSE(fader->IsVisible()) << "the cover fades out and is hidden";
    // This makes 5.5 s since Activate. Page 1 is reached only if the five seconds began during the
    // first half second, not once the whole wait above was over.
    run.App().Seconds(4.5);
    EXPECT_EQ(run.Home().Slideshow->CurrentPage(), 1) << "a fading show pages too";

    // Activated again while visible: only the bars come back.
    run.Top().SetActive(false);
    bool again = false;
    run.Home().Activate([&] { again = true; });
    // No time has run, so the callback came from within Activate itself: with the screen already
    // visible there is no fade to wait for.
    EXPECT_TRUE(again);
    EXPECT_TRUE(run.Top().IsVisible());
    EXPECT_FALSE(fader->IsVisible());
}

TEST(HomeScreen, ConfiguredTilesOpenTheShopOnTheirSelection) {
    CatalogueRun run;
    run.LoadCatalogue({Item("W1", "Female", false), Item("W2", "Female", true), Item("W3", "Male", false)});
    auto& tiles = run.Find("HomePanel/Content/ContentParent");
    ASSERT_EQ(tiles.ChildCount(), 2u);
    EXPECT_EQ(tiles.Child(0)->Name(), "Women");
    EXPECT_EQ(tiles.Child(0)->GetComponent<ContentItem>()->TitleText->GetText(), "Women");
    EXPECT_EQ(tiles.Child(0)->GetComponent<ContentItem>()->IconImage->GetSprite()->Name, "women");

    run.App().Gui().ShowPanelOnly("Home Panel", true, nullptr);
    run.Click("HomePanel/Content/ContentParent/Women");
    // Exactly one line, so a single click is handled once.
    EXPECT_EQ(run.App().Log().Count("Women Interacted"), 1u);
    EXPECT_TRUE(run.Shop().IsVisible());
    EXPECT_FALSE(run.Home().IsVisible());
    EXPECT_EQ(run.Shop().TitleText->GetText(), "Women Wear");
    // W3 is in the other category and W2 is a hot offer, so only W1 is left.
    EXPECT_EQ(run.VisibleTiles(), (std::vector<std::string>{"W1"}));
    EXPECT_EQ(run.Top().CurrentStateText->GetText(), "SHOP");

    // The click on the first tile left for the shop, so the home screen is brought back before the
    // second tile is used.
    run.App().Gui().ShowPanelOnly("Home Panel", true, nullptr);
    run.Click("HomePanel/Content/ContentParent/Wishlist");
    // The wishlist uses the shop screen too, but the top bar then shows its name instead of
    // "SHOP".
    EXPECT_EQ(run.Top().CurrentStateText->GetText(), "Wishlist");
    EXPECT_EQ(run.Shop().Category(), "Wishlist");
}
