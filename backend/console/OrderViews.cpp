#include "backend/console/OrderViews.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace backend::console {

using nlohmann::json;

namespace {

std::string Text(const json& record, const char* key) {
    if (!record.is_object()) return "";
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

long long Whole(const json& record, const char* key) {
    if (!record.is_object()) return 0;
    auto it = record.find(key);
    return it != record.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

double CreatedOn(const json& order) {
    auto it = order.find("CreatedOn");
    return it != order.end() && it->is_number() ? it->get<double>() : 0;
}

// ASCII letters folded; the search is for ids, names and e-mail addresses.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const json* Find(const json& node, const std::string& key) {
    if (!node.is_object()) return nullptr;
    auto it = node.find(key);
    return it == node.end() ? nullptr : &*it;
}

json Customer(const std::string& id, const json* profile) {
    const json none;
    const json& p = profile ? *profile : none;
    return {{"id", id}, {"name", Text(p, "_userName")}, {"email", Text(p, "_email")}};
}

struct LineValue {
    long long pieces = 0;
    long long amount = 0;
};

// One line of an order: its sizes, its pieces and their worth today.
LineValue ValueOf(const json& line, const json& catalogue, json* sizesOut) {
    LineValue value;
    if (!line.is_object()) return value;
    const json* item = Find(catalogue, Text(line, "ShopItemId"));
    const long long price = item ? Whole(*item, "ItemPrice") : 0;
    if (auto sizes = line.find("CartItemSizeList"); sizes != line.end() && sizes->is_array())
        for (const auto& size : *sizes) {
            const long long total = Whole(size, "Total");
            if (total <= 0) continue;
            value.pieces += total;
            if (sizesOut) sizesOut->push_back({{"size", Text(size, "Size")}, {"pieces", total}});
        }
    value.amount = value.pieces * price;
    return value;
}

LineValue Totals(const json& order, const json& catalogue) {
    LineValue all;
    if (auto lines = order.find("CartItemList"); lines != order.end() && lines->is_array())
        for (const auto& line : *lines) {
            LineValue one = ValueOf(line, catalogue, nullptr);
            all.pieces += one.pieces;
            all.amount += one.amount;
        }
    return all;
}

bool Contains(const std::string& text, const std::string& lowerNeedle) {
    return Lower(text).find(lowerNeedle) != std::string::npos;
}

} // namespace

std::optional<int> OrderState(const json& order) {
    if (!order.is_object()) return std::nullopt;
    auto it = order.find("OrderStatus");
    if (it == order.end() || !it->is_number_integer()) return std::nullopt;
    const long long n = it->get<long long>();
    if (n < 0 || n >= kOrderStateCount) return std::nullopt;
    return static_cast<int>(n);
}

json ListOrders(const json& orders, const json& profiles, const json& catalogue, const OrderQuery& query) {
    struct Row {
        const std::string* id;
        const json* order;
        double createdOn;
    };
    std::vector<Row> rows;
    const std::string needle = Lower(query.search);
    if (orders.is_object()) {
        rows.reserve(orders.size());
        for (auto it = orders.begin(); it != orders.end(); ++it) {
            const json& order = it.value();
            if (!order.is_object()) continue;
            if (query.state && OrderState(order) != query.state) continue;
            if (!needle.empty()) {
                const std::string customer = Text(order, "UserId");
                const json* profile = Find(profiles, customer);
                const bool found = Contains(it.key(), needle) || Contains(customer, needle) ||
                                   (profile && (Contains(Text(*profile, "_userName"), needle) ||
                                                Contains(Text(*profile, "_email"), needle)));
                if (!found) continue;
            }
            rows.push_back({&it.key(), &order, CreatedOn(order)});
        }
    }
    const std::size_t limit = std::min(query.limit, kMaxOrderPage);
    const std::size_t first = std::min(query.offset, rows.size());
    const std::size_t last = std::min(rows.size(), first + limit);
    // Only the page needs its place: newest first, the id breaking ties.
    auto newer = [](const Row& a, const Row& b) {
        return a.createdOn != b.createdOn ? a.createdOn > b.createdOn : *a.id > *b.id;
    };
    std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(last), rows.end(), newer);
    json page = json::array();
    for (std::size_t i = first; i < last; ++i) {
        const json& order = *rows[i].order;
        const std::string customer = Text(order, "UserId");
        const LineValue value = Totals(order, catalogue);
        const auto state = OrderState(order);
        page.push_back({{"id", *rows[i].id},
                        {"createdOn", rows[i].createdOn},
                        {"state", state ? json(*state) : json()},
                        {"resi", Text(order, "Resi")},
                        {"pieces", value.pieces},
                        {"total", value.amount + Whole(order, "CourierCost")},
                        {"customer", Customer(customer, Find(profiles, customer))}});
    }
    return {{"total", rows.size()}, {"offset", first}, {"orders", std::move(page)}};
}

json OrderDetail(const std::string& id, const json& order, const json& profile, const json& catalogue) {
    json lines = json::array();
    long long itemsTotal = 0;
    if (auto list = order.find("CartItemList"); list != order.end() && list->is_array())
        for (const auto& line : *list) {
            if (!line.is_object()) continue;
            const std::string itemId = Text(line, "ShopItemId");
            const json* item = Find(catalogue, itemId);
            json sizes = json::array();
            const LineValue value = ValueOf(line, catalogue, &sizes);
            itemsTotal += value.amount;
            lines.push_back({{"itemId", itemId},
                             {"name", item ? Text(*item, "ItemName") : ""},
                             {"inCatalogue", item != nullptr},
                             {"unitPrice", item ? Whole(*item, "ItemPrice") : 0},
                             {"sizes", std::move(sizes)},
                             {"pieces", value.pieces},
                             {"amount", value.amount}});
        }
    const std::string customer = Text(order, "UserId");
    json who = Customer(customer, profile.is_object() ? &profile : nullptr);
    who["phone"] = Text(profile, "_phoneNumber");
    const auto state = OrderState(order);
    const long long courierCost = Whole(order, "CourierCost");
    return {{"id", id},
            {"createdOn", CreatedOn(order)},
            {"state", state ? json(*state) : json()},
            {"resi", Text(order, "Resi")},
            {"paymentMethod", Text(order, "PaymentMethod")},
            {"carrierMethod", Text(order, "CarrierMethod")},
            {"courierCost", courierCost},
            {"address",
             {{"address", Text(order, "Address")},
              {"subdistrict", Text(order, "Subdistrict")},
              {"city", Text(order, "City")},
              {"province", Text(order, "Province")}}},
            {"customer", std::move(who)},
            {"lines", std::move(lines)},
            {"itemsTotal", itemsTotal},
            {"total", itemsTotal + courierCost}};
}

std::string WaybillProblem(const std::string& number) {
    if (number.empty()) return "a waybill number is needed";
    if (number.size() > 64) return "a waybill number holds at most 64 characters";
    for (unsigned char c : number)
        if (c < 0x20 || c == 0x7F) return "a waybill number is one line of text";
    return "";
}

} // namespace backend::console
