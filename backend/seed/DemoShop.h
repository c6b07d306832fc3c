#pragma once
// The demo shop stored on first start with an empty data directory: catalogue
// items for men ("Male") and women ("Female") with Indonesian descriptions,
// prices in rupiah and stock per size, a few of them hot offers, each with a
// picture in the file store at "ShopItemData/<id>/icon.jpg".

#include <string>

#include <nlohmann/json.hpp>

#include "backend/storage/StorageService.h"

namespace backend::seed {

// Stores every item's picture and returns the ShopItemData node: an object
// keyed by item id whose records hold Favorite, ItemId, ItemName,
// ItemCategory, ItemIconUrl, ItemDescription, ItemPrice and SizeQuantity, in
// that order.
//
// ItemIconUrl is the picture's download address below downloadBaseUrl. Left
// empty, the address is path-absolute ("/v0/b/<bucket>/o/...?alt=media&token=..."),
// to be resolved against the file store's address: a backend on a port that
// changes from run to run then keeps valid addresses in its catalogue.
nlohmann::ordered_json SeedDemoShop(storage::StorageService& storage, const std::string& downloadBaseUrl = "");

// The number of items SeedDemoShop creates.
std::size_t DemoItemCount();

} // namespace backend::seed
