#pragma once
// Catalogue items as the console lists and edits them. An edit names the
// fields a shop keeps (name, category, price, hot offer, description, stock
// per size); it is checked whole and becomes the stored record, in the
// record's own key order, keeping the item's picture address.

#include <string>

#include <nlohmann/json.hpp>

namespace backend::console {

inline constexpr std::size_t kMaxItemNameBytes = 120;
inline constexpr std::size_t kMaxItemDescriptionBytes = 4000;
inline constexpr std::size_t kMaxItemSizes = 20;

// [{"id", "name", "category", "price", "favorite", "iconUrl", "description",
//   "sizes": [{"size", "quantity"}]}, ...] in the order of the ids.
nlohmann::json ListItems(const nlohmann::json& catalogue);

struct ItemEdit {
    nlohmann::ordered_json record; // the stored form; null when refused
    std::string problem;
};

// edit: {"name", "category", "price", "favorite", "description",
// "sizes": [{"size", "quantity"}]}. iconUrl: the picture address to keep.
ItemEdit MakeItemRecord(const std::string& id, const nlohmann::json& edit, const std::string& iconUrl);

// The first free id of the form Item001, Item002, ... in the catalogue.
std::string NextItemId(const nlohmann::json& catalogue);

} // namespace backend::console
