/*
 * Translates between the catalogue's stored item records and the form in which they are edited.
 * ListItems flattens the records into entries with short field names, and MakeItemRecord reads
 * those same names from an edit, checks them and builds a new record. The checks share one problem
 * text: the first fault found fills it, later checks leave it alone, and a non-empty text means no
 * record. Nothing here changes the catalogue it is given; storing the record is up to the caller.
 */
#include "backend/console/CatalogueEdits.h"

#include <cstdio>
#include <limits>
#include <set>

namespace backend::console {

using nlohmann::json;

namespace {

std::string Text(const json& record, const char* key) {
    if (!record.is_object()) return "";
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

bool HasControl(const std::string& text, bool lineBreaksAllowed) {
    // Read as unsigned char so that the bytes of UTF-8 letters, 0x80 and up, do not turn negative
    // and pass for control characters.
    for (unsigned char c : text) {
        if (lineBreaksAllowed && (c == '\n' || c == '\r' || c == '\t')) continue;
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A text field of the edit, trimmed; sets problem when it will not do.
std::string Field(const json& edit, const char* key, const char* what, std::size_t maxBytes, bool required,
                  bool multiline, std::string& problem) {
    auto it = edit.find(key);
    // A JSON null is treated like a missing field, so an optional field may be sent as null.
    if (it == edit.end() || it->is_null()) {
        if (required && problem.empty()) problem = std::string("an item needs a ") + what;
        return "";
    }
    if (!it->is_string()) {
        if (problem.empty()) problem = std::string("the ") + what + " must be text";
        return "";
    }
    // Trimmed before the checks: a name of blanks counts as empty, and spaces around a text do not
    // use up its byte limit.
    std::string value = Trim(it->get<std::string>());
    // An earlier field's problem stands; the value is still returned but ends up in no record.
    if (!problem.empty()) return value;
    if (required && value.empty()) problem = std::string("an item needs a ") + what;
    else if (value.size() > maxBytes) problem = std::string("the ") + what + " holds at most " + std::to_string(maxBytes) + " bytes";
    else if (HasControl(value, multiline)) problem = std::string("the ") + what + " holds characters that are not text";
    return value;
}

bool WholeNumber(const json& value, long long min, long long max, long long& out) {
    // True for signed and unsigned integers but not for 5.0. An unsigned value too large for long
    // long turns negative in the conversion, so the callers' minimum of 0 refuses it:
    // 18446744073709551615 becomes -1.
    if (!value.is_number_integer()) return false;
    out = value.get<long long>();
    return out >= min && out <= max;
}

} // namespace

json ListItems(const json& catalogue) {
    json items = json::array();
    if (!catalogue.is_object()) return items;
    // Entries come in the byte order of their ids, not by number: "Item1000" is listed before
    // "Item101".
    for (const auto& [id, item] : catalogue.items()) {
        // Something other than an object under an id is left out of the list, yet NextItemId still
        // counts that id as taken.
        if (!item.is_object()) continue;
        json sizes = json::array();
        if (auto list = item.find("SizeQuantity"); list != item.end() && list->is_array())
            for (const auto& size : *list)
                if (size.is_object())
                    sizes.push_back({{"size", Text(size, "Size")},
                                     {"quantity", size.value("Quantity", json(0)).is_number_integer() ? size["Quantity"] : json(0)}});
        // A price that is missing or not an integer is listed as 0, and a missing flag as false,
        // so one odd record does not keep the rest from being listed.
        auto price = item.find("ItemPrice");
        auto favorite = item.find("Favorite");
        items.push_back({{"id", id},
                         {"name", Text(item, "ItemName")},
                         {"category", Text(item, "ItemCategory")},
                         {"price", price != item.end() && price->is_number_integer() ? *price : json(0)},
                         {"favorite", favorite != item.end() && favorite->is_boolean() && favorite->get<bool>()},
                         {"iconUrl", Text(item, "ItemIconUrl")},
                         {"description", Text(item, "ItemDescription")},
                         {"sizes", std::move(sizes)}});
    }
    return items;
}

// The id and icon address come from the caller alone; fields of that kind in the edit are ignored,
// and neither argument is checked here.
ItemEdit MakeItemRecord(const std::string& id, const json& edit, const std::string& iconUrl) {
    if (!edit.is_object()) return {nullptr, "an item is an object of fields"};
    std::string problem;
    const std::string name = Field(edit, "name", "name", kMaxItemNameBytes, true, false, problem);
    const std::string category = Field(edit, "category", "category", kMaxItemNameBytes, true, false, problem);
    const std::string description =
        Field(edit, "description", "description", kMaxItemDescriptionBytes, false, true, problem);
    long long price = 0;
    // The upper bound keeps the price within an int: 2147483647 passes, 2147483648 is refused.
    // Being free of charge, 0, is allowed, but leaving the price out is not.
    if (problem.empty() && (!edit.contains("price") || !WholeNumber(edit["price"], 0, std::numeric_limits<int>::max(), price)))
        problem = "the price is a whole number of rupiah, 0 or more";
    bool favorite = false;
    // Optional, false when absent. Unlike the text fields, a null here is refused, since it is not
    // a boolean.
    if (problem.empty() && edit.contains("favorite")) {
        if (!edit["favorite"].is_boolean()) problem = "the hot-offer flag is true or false";
        else favorite = edit["favorite"].get<bool>();
    }
    nlohmann::ordered_json sizes = nlohmann::ordered_json::array();
    if (problem.empty()) {
        auto list = edit.find("sizes");
        if (list == edit.end() || !list->is_array() || list->empty()) problem = "an item needs at least one size";
        else if (list->size() > kMaxItemSizes) problem = "an item has at most " + std::to_string(kMaxItemSizes) + " sizes";
        std::set<std::string> seen;
        // problem must be tested before list->size(): when "sizes" is missing, list is the end
        // iterator and must not be dereferenced. The same test stops the loop at the first bad
        // size.
        for (std::size_t i = 0; problem.empty() && i < list->size(); ++i) {
            const json& size = (*list)[i];
            if (!size.is_object()) {
                problem = "a size is an object of size and quantity";
                break;
            }
            const std::string label = Field(size, "size", "size", 20, true, false, problem);
            long long quantity = 0;
            if (problem.empty() &&
                (!size.contains("quantity") || !WholeNumber(size["quantity"], 0, std::numeric_limits<int>::max(), quantity)))
                problem = "the stock of size " + label + " is a whole number, 0 or more";
            // Labels are compared after trimming but with their case: "M" and " M " clash, "M" and
            // "m" do not.
            if (problem.empty() && !seen.insert(label).second) problem = "size " + label + " is listed twice";
            // A row is added even when its check just failed; that does no harm, as the return
            // below then drops the whole list.
            sizes.push_back({{"Size", label}, {"Quantity", quantity}});
        }
    }
    if (!problem.empty()) return {nullptr, problem};
    // An ordered_json keeps its members in the order they are set here, so reordering these lines
    // changes the written text.
    nlohmann::ordered_json record;
    record["Favorite"] = favorite;
    record["ItemId"] = id;
    record["ItemName"] = name;
    record["ItemCategory"] = category;
    record["ItemIconUrl"] = iconUrl;
    record["ItemDescription"] = description;
    record["ItemPrice"] = price;
    record["SizeQuantity"] = std::move(sizes);
    return {std::move(record), ""};
}

// Gives the lowest free number, so gaps are filled: with Item001 and Item003 present the answer is
// Item002. Nothing is reserved, and a second call before the item is stored returns the same id.
std::string NextItemId(const json& catalogue) {
    for (int n = 1;; ++n) {
        char id[32];
        // %03d pads to three digits but does not cut, so Item999 is followed by Item1000.
        std::snprintf(id, sizeof id, "Item%03d", n);
        if (!catalogue.is_object() || !catalogue.contains(id)) return id;
    }
}

} // namespace backend::console
