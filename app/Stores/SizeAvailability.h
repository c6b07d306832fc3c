#pragma once
// How many pieces of each size of an article are still to be had:
//   stock - pieces of that size in every loaded cart - pieces of that size
//   in the customer's waiting orders.
// The result can be negative (more was chosen than the shop holds). Only
// lines of that very article count; orders in any other state do not.
//
// The customer's own cart counts as it is in memory (userCart), and the
// loaded copy of that cart (the record with its id in carts) is skipped: a
// change not yet stored, or stored but not yet pushed back, counts once.

#include <memory>
#include <vector>

#include "app/Records/Cart.h"
#include "app/Records/OrderData.h"
#include "app/Records/ShopItemData.h"

// One entry per SizeQuantity of item, in its order, with Quantity reduced.
SizeQuantityList AvailableSizes(const ShopItemData& item, const std::vector<std::shared_ptr<Cart>>& carts, const Cart* userCart,
                                const std::vector<std::shared_ptr<OrderData>>& orders);
