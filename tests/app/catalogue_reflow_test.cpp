// The catalogue screens follow the window with their real templates: the
// shop's tiles and the home tiles take as many columns as the width holds (two
// on a phone, up to five on a wide window) in a centred column of at most the
// content width, laid out in the frame after a resize.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "catalogue_fixture.h"

#include "app/Panels/HomePanel.h"
#include "app/Panels/ShopPanel.h"
#include "app/Records/ShopItemData.h"

using testing_app::CatalogueRun;
using testing_app::Item;

namespace {

struct CatalogueReflow : ::testing::Test {
    CatalogueRun run;
    void SetUp() override {
        std::vector<std::shared_ptr<ShopItemData>> items;
        for (int i = 1; i <= 12; ++i) items.push_back(Item("M" + std::to_string(i), "Male", false));
        run.LoadCatalogue(items);
        run.Shop().SetCategory("Male");
        run.Shop().SetActive(true);
        run.App().Frames(2);
    }
    void Resize(float width, float height) {
        run.App().Scene().SetScreenSize(width, height);
        run.App().Frames(1);
    }
    engine::Rect Tile(const std::string& id) {
        return run.Find("ShopPanel/Content/ShopItemScroll/Viewport/ShopItemDataParent/" + id).WorldRect();
    }
    // The columns of the first row: the distinct left edges of the first tiles.
    std::vector<float> ColumnLefts() {
        std::set<float> lefts;
        const float top = Tile("M1").y;
        for (int i = 1; i <= 12; ++i)
            if (auto r = Tile("M" + std::to_string(i)); r.y == top) lefts.insert(r.x);
        return {lefts.begin(), lefts.end()};
    }
};

} // namespace

TEST_F(CatalogueReflow, TheShopTakesTwoToFiveColumnsInACentredColumnAndFollowsEveryResize) {
    struct Case {
        float width, height;
        std::size_t columns;
    };
    const Case cases[] = {{320, 568, 2}, {390, 844, 2}, {844, 390, 4}, {1280, 800, 5}, {1920, 1080, 5}, {390, 844, 2}};
    for (const auto& c : cases) {
        Resize(c.width, c.height);
        auto lefts = ColumnLefts();
        ASSERT_EQ(lefts.size(), c.columns) << c.width << "x" << c.height;
        const engine::Rect first = Tile("M1");
        const engine::Rect last = Tile("M" + std::to_string(c.columns));
        // The row stands in the middle of the window with the same margin each side, no wider than the content width.
        EXPECT_NEAR(first.x, c.width - (last.x + last.width), 0.01) << c.width;
        EXPECT_LE(last.x + last.width - first.x, 1200 - 24 + 0.01) << c.width;
        EXPECT_GE(first.x, 12 - 0.01) << c.width;
        EXPECT_GE(first.width, 140) << "a tile keeps room for its picture and texts at " << c.width;
    }
}

TEST_F(CatalogueReflow, TheHomeTilesKeepTwoToARowOnAPhoneAndSitInTheMiddleOfAWideWindow) {
    run.Home().SetActive(true);
    run.App().Frames(2);
    auto tile = [&](const std::string& name) { return run.Find("HomePanel/Content/ContentParent/" + name).WorldRect(); };
    Resize(320, 568);
    EXPECT_EQ(tile("Women").y, tile("Wishlist").y) << "two to a row on a small phone";
    EXPECT_NEAR(tile("Women").x, 320 - (tile("Wishlist").x + tile("Wishlist").width), 0.01);
    EXPECT_LE(tile("Wishlist").x + tile("Wishlist").width, 320);
    Resize(1920, 1080);
    // Two tiles of a row of five, centred.
    EXPECT_EQ(tile("Women").y, tile("Wishlist").y);
    EXPECT_NEAR(tile("Women").x, 1920 - (tile("Wishlist").x + tile("Wishlist").width), 0.01);
    EXPECT_LT(tile("Women").width, (1200 - 36) / 2.0f) << "the tiles do not stretch to fill a wide row";
}
