// What is still to be had of each size: the stock less the pieces in every
// loaded cart and in the customer's waiting orders.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Stores/SizeAvailability.h"
#include "engine/json/Record.h"

namespace {

ShopItemData Shirt() {
    ShopItemData item;
    item.ItemId = "Shirt";
    item.SizeQuantity = {{"S", 4}, {"M", 5}, {"L", 0}};
    return item;
}

// A line read as the database gives it: sizes and totals, no catalogue look-up.
std::shared_ptr<CartItemData> Line(const std::string& itemId, const std::string& sizes) {
    return engine::json::FromJsonText<CartItemData>(R"({"ShopItemId":")" + itemId + R"(","CartItemSizeList":)" + sizes + "}");
}

std::shared_ptr<Cart> CartOf(const std::string& id, std::vector<std::shared_ptr<CartItemData>> lines) {
    auto cart = std::make_shared<Cart>();
    cart->CartId = id;
    cart->ItemDataList = std::move(lines);
    return cart;
}

std::shared_ptr<OrderData> OrderOf(OrderStatusEnum status, std::vector<std::shared_ptr<CartItemData>> lines) {
    auto order = std::make_shared<OrderData>();
    order->OrderStatus = status;
    order->CartItemList = std::move(lines);
    return order;
}

std::vector<int> Quantities(const SizeQuantityList& sizes) {
    std::vector<int> quantities;
    for (const auto& size : sizes) quantities.push_back(size.Quantity);
    return quantities;
}

const char* const M2 = R"([{"Size":"S","Total":0},{"Size":"M","Total":2},{"Size":"L","Total":0}])";
const char* const M1 = R"([{"Size":"M","Total":1}])";

} // namespace

TEST(SizeAvailability, StockLessCartsAndWaitingOrders) {
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<Cart>> carts;
        std::shared_ptr<Cart> userCart;
        std::vector<std::shared_ptr<OrderData>> orders;
        std::vector<int> expected;
    };
    auto mine = CartOf("Cart2", {Line("Shirt", M1)});
    const Case cases[] = {
        {"nothing chosen anywhere", {}, nullptr, {}, {4, 5, 0}},
        {"other customers' carts: 2 and 1 in M", {CartOf("Cart1", {Line("Shirt", M2)}), CartOf("Cart3", {Line("Shirt", M1)})}, nullptr, {}, {4, 2, 0}},
        {"lines of other articles do not count", {CartOf("Cart1", {Line("Hat", M2), Line("Shirt", M1)})}, nullptr, {}, {4, 4, 0}},
        {"a waiting order whose first line is another article",
         {},
         nullptr,
         {OrderOf(OrderStatusEnum::Waiting, {Line("Hat", M2), Line("Shirt", M1)})},
         {4, 4, 0}},
        {"orders in any other state do not count",
         {},
         nullptr,
         {OrderOf(OrderStatusEnum::OnProcess, {Line("Shirt", M2)}), OrderOf(OrderStatusEnum::OnDelivery, {Line("Shirt", M2)}),
          OrderOf(OrderStatusEnum::Completed, {Line("Shirt", M2)})},
         {4, 5, 0}},
        {"more chosen than in stock goes below 0", {CartOf("Cart1", {Line("Shirt", R"([{"Size":"L","Total":3}])")})}, nullptr, {}, {4, 5, -3}},
        // The customer's cart counts as it is in memory; its loaded copy (same id) does not count again.
        {"the user's cart, not its loaded copy", {CartOf("Cart2", {Line("Shirt", M2)})}, mine, {}, {4, 4, 0}},
        {"a user's cart that is not in the list yet", {CartOf("Cart1", {Line("Shirt", M1)})}, mine, {}, {4, 3, 0}},
        // A size held twice by a stored line counts its first entry, as the line's total of that size reads.
        {"a size entry held twice", {CartOf("Cart1", {Line("Shirt", R"([{"Size":"S","Total":1},{"Size":"S","Total":3}])")})}, nullptr, {}, {3, 5, 0}},
        {"empty slots", {nullptr, CartOf("Cart1", {nullptr, Line("Shirt", M1)})}, nullptr, {nullptr}, {4, 4, 0}},
    };
    const ShopItemData shirt = Shirt();
    for (const auto& c : cases) {
        auto sizes = AvailableSizes(shirt, c.carts, c.userCart.get(), c.orders);
        EXPECT_EQ(Quantities(sizes), c.expected) << c.what;
        ASSERT_EQ(sizes.size(), 3u);
        EXPECT_EQ(sizes[1].Size, "M");
    }
    EXPECT_EQ(Quantities(shirt.SizeQuantity), (std::vector<int>{4, 5, 0})) << "the catalogue's own stock is never changed";
}
