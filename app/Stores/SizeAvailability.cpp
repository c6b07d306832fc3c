#include "app/Stores/SizeAvailability.h"

#include <string_view>

namespace {

// Subtracts a line's pieces from the sizes they belong to. Each size takes
// the line's first entry of its label, the way a line's total of a size is read.
void Subtract(SizeQuantityList& sizes, const CartItemData& line) {
    for (auto& size : sizes) size.Quantity -= line.GetTotal(size.Size);
}

void SubtractLines(SizeQuantityList& sizes, std::string_view itemId, const std::vector<std::shared_ptr<CartItemData>>& lines) {
    for (const auto& line : lines)
        if (line && line->ShopItemId == itemId) Subtract(sizes, *line);
}

} // namespace

SizeQuantityList AvailableSizes(const ShopItemData& item, const std::vector<std::shared_ptr<Cart>>& carts, const Cart* userCart,
                                const std::vector<std::shared_ptr<OrderData>>& orders) {
    SizeQuantityList sizes = item.SizeQuantity;
    for (const auto& cart : carts) {
        if (!cart || (userCart && cart->CartId == userCart->CartId)) continue;
        SubtractLines(sizes, item.ItemId, cart->ItemDataList);
    }
    if (userCart) SubtractLines(sizes, item.ItemId, userCart->ItemDataList);
    for (const auto& order : orders)
        if (order && order->OrderStatus == OrderStatusEnum::Waiting) SubtractLines(sizes, item.ItemId, order->CartItemList);
    return sizes;
}
