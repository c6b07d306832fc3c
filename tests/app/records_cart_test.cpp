// Cart lines, carts and orders: pieces per size, totals at the catalogue's
// current prices, the cached catalogue look-up and the list operations.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Records/Cart.h"
#include "app/Records/CartItemData.h"
#include "app/Records/OrderData.h"
#include "app/Records/ShopItemData.h"
#include "engine/json/Record.h"

namespace {

// The order of the sizes matters, because a line's pieces are matched to them by position.
std::shared_ptr<ShopItemData> Item(std::string id, int price, std::vector<std::string> sizes) {
    auto item = std::make_shared<ShopItemData>();
    item->ItemId = std::move(id);
    item->ItemPrice = price;
    for (auto& size : sizes) item->SizeQuantity.push_back({size, 10});
    return item;
}

// Replaces the catalogue with a map that tests can edit and counts look-ups per id, which tells a
// remembered item from one looked up again.
class CartRecords : public ::testing::Test {
protected:
    void SetUp() override {
        Add(Item("shirt", 100, {"S", "M", "L"}));
        Add(Item("cap", 50, {"One"}));
        CartItemData::SetCatalogueLookup([this](const std::string& id) -> std::shared_ptr<ShopItemData> {
            // Counted before the search, so look-ups that find nothing are included.
            ++lookups[id];
            auto it = catalogue.find(id);
            return it == catalogue.end() ? nullptr : it->second;
        });
    }
    // The installed function captures the fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { CartItemData::SetCatalogueLookup(nullptr); }

    // The id is read before the pointer is moved from, because std::move is only a cast and the
    // move itself happens in the assignment. An item with the same id is replaced.
    void Add(std::shared_ptr<ShopItemData> item) { catalogue[item->ItemId] = std::move(item); }
    std::shared_ptr<CartItemData> Line(std::string id, std::vector<int> pieces) {
        return std::make_shared<CartItemData>(std::move(id), pieces);
    }
    static std::string Sizes(const CartItemData& line) { return engine::json::ToJsonText(line.CartItemSizeList); }

    std::map<std::string, std::shared_ptr<ShopItemData>> catalogue;
    std::map<std::string, int> lookups;
};

TEST_F(CartRecords, ALineHoldsEverySizeOfItsItemInTheItemsOrder) {
    auto line = Line("shirt", {0, 2, 1});
    EXPECT_EQ(Sizes(*line), R"([{"Size":"S","Total":0},{"Size":"M","Total":2},{"Size":"L","Total":1}])");
    EXPECT_EQ(line->TotalPieces(), 3);
    // Three pieces at 100 each.
    EXPECT_EQ(line->TotalPrice(), 300);
    EXPECT_EQ(line->GetTotal("M"), 2);
    EXPECT_EQ(line->GetTotal("XL"), 0);
    EXPECT_EQ(line->GetTotal("m"), 0); // sizes compare exactly

    // Fewer entries than sizes count as 0; more are ignored.
    EXPECT_EQ(Sizes(*Line("shirt", {4})), R"([{"Size":"S","Total":4},{"Size":"M","Total":0},{"Size":"L","Total":0}])");
    EXPECT_EQ(Sizes(*Line("cap", {1, 9})), R"([{"Size":"One","Total":1}])");
}

TEST_F(CartRecords, UpdatingKeepsTheEntriesAndAppendsSizesTheCatalogueAdded) {
    auto line = Line("shirt", {0, 2, 1});
    // Update replaces the totals instead of adding to them: M goes from 2 to 0.
    line->Update(std::vector<int>{1, 0, 0});
    EXPECT_EQ(Sizes(*line), R"([{"Size":"S","Total":1},{"Size":"M","Total":0},{"Size":"L","Total":0}])");

    // With XS in front, positions now mean XS, S, M, L, so {5, 1, 2, 3} gives XS five pieces.
    // Entries the line already has keep their places, and XS is appended at the end.
    catalogue["shirt"]->SizeQuantity.insert(catalogue["shirt"]->SizeQuantity.begin(), {"XS", 3});
    line->Update(std::vector<int>{5, 1, 2, 3});
    EXPECT_EQ(Sizes(*line),
              R"([{"Size":"S","Total":1},{"Size":"M","Total":2},{"Size":"L","Total":3},{"Size":"XS","Total":5}])");
}

TEST_F(CartRecords, UpdatingALineReadFromTheDatabaseSetsEveryEntryOfTheSize) {
    auto line = engine::json::FromJsonText<CartItemData>(
        R"({"ShopItemId":"shirt","CartItemSizeList":[{"Size":"M","Total":7},{"Size":"M","Total":8}]})");
    // The middle number belongs to M and is written to both M entries. S and L have no entry yet
    // and are appended in the item's order.
    line->Update(std::vector<int>{0, 1, 0});
    EXPECT_EQ(Sizes(*line),
              R"([{"Size":"M","Total":1},{"Size":"M","Total":1},{"Size":"S","Total":0},{"Size":"L","Total":0}])");
}

TEST_F(CartRecords, ALineWhoseItemIsMissingCountsNothingAndLooksAgain) {
    auto line = engine::json::FromJsonText<CartItemData>(R"({"ShopItemId":"gone","CartItemSizeList":[{"Size":"S","Total":3}]})");
    EXPECT_EQ(line->Data(), nullptr);
    EXPECT_EQ(line->TotalPrice(), 0);
    line->Update(std::vector<int>{9}); // no sizes to take
    EXPECT_EQ(line->GetTotal("S"), 3);
    // Data, TotalPrice and Update each look the item up, as a miss is not remembered. GetTotal
    // reads the stored sizes and needs no look-up.
    EXPECT_EQ(lookups["gone"], 3);

    Add(Item("gone", 20, {"S"}));
    // The stored three pieces are now priced at 20 each.
    EXPECT_EQ(line->TotalPrice(), 60);
}

TEST_F(CartRecords, TheItemIsLookedUpOnceAndKept) {
    auto line = Line("shirt", {1, 0, 0});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(line->TotalPrice(), 100);
    // One look-up serves both the building of the line and the three totals.
    EXPECT_EQ(lookups["shirt"], 1);
    // The line keeps the record it found; a price change on that record counts.
    line->Data()->ItemPrice = 120;
    EXPECT_EQ(line->TotalPrice(), 120);
}

TEST_F(CartRecords, CartTotalIsTheSumOfItsLines) {
    Cart cart;
    EXPECT_EQ(cart.TotalPrice(), 0);
    cart.Add(Line("shirt", {0, 2, 0}));
    cart.Add(Line("cap", {3}));
    cart.Add(nullptr); // an empty slot read from a stored list
    cart.Add(Line("gone", {}));
    // The empty slot and the line without an item each add 0.
    EXPECT_EQ(cart.TotalPrice(), 2 * 100 + 3 * 50);
}

TEST_F(CartRecords, OrderTotalIsItemsAtCurrentPricesPlusShipping) {
    OrderData order;
    order.CartItemList = {Line("shirt", {2, 0, 0}), Line("cap", {3})};
    order.CourierCost = 18;
    EXPECT_EQ(order.ItemPriceTotal(), 350);
    EXPECT_EQ(order.TotalPrice(), 368);

    // The order's own lines keep the record they found, so only the copy notices that the cap is
    // gone. Its total falls to 2 * 100, plus 18 for shipping.
    catalogue.erase("cap");
    auto stored = engine::json::CloneRecord(order); // lines read anew look the catalogue up anew
    EXPECT_EQ(stored->ItemPriceTotal(), 200);
    EXPECT_EQ(stored->TotalPrice(), 218);
}

TEST_F(CartRecords, ListOperationsWorkOnTheVeryLineObjects) {
    Cart cart;
    auto a = Line("shirt", {1, 0, 0});
    auto b = Line("shirt", {1, 0, 0}); // the same choice, a second line
    auto c = Line("cap", {1});
    cart.Add(a);
    cart.Add(b);
    cart.Add(a);
    // The list is now a, c, b, a.
    cart.Insert(1, c);
    ASSERT_EQ(cart.Count(), 4u);
    EXPECT_EQ(cart.IndexOf(c), 1);
    EXPECT_EQ(cart.IndexOf(b), 2);

    EXPECT_TRUE(cart.Remove(a)); // the first occurrence only
    EXPECT_EQ(cart.IndexOf(a), 2);
    EXPECT_EQ(cart[0], c);
    // A new line with equal content is a different object, so it is not found and nothing is
    // removed.
    EXPECT_FALSE(cart.Remove(Line("cap", {1})));
    // This removes c and leaves b and a, so positions 5 and 3 below both lie beyond the end.
    cart.RemoveAt(0);
    EXPECT_FALSE(cart.Contains(c));
    EXPECT_THROW(cart.RemoveAt(5), std::out_of_range);
    EXPECT_THROW(cart.Insert(3, c), std::out_of_range);
    cart.Clear();
    EXPECT_EQ(cart.Count(), 0u);
}

} // namespace
