#pragma once
// The orders as the console shows them, made from the stored nodes: the
// list (newest first, filtered by state, searched by order id or customer,
// one page at a time) and one order with its lines at the catalogue's prices.
// An order keeps no prices: a line is worth the catalogue's price today, and
// a line whose item left the catalogue is worth nothing and says so.

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace backend::console {

inline constexpr int kOrderStateCount = 4;
inline constexpr std::size_t kMaxOrderPage = 200;

struct OrderQuery {
    std::optional<int> state;   // only orders in this state
    std::string search;         // part of the order id, or of the customer's id, name or e-mail
    std::size_t offset = 0;
    std::size_t limit = 50;     // at most kMaxOrderPage
};

// {"total": matching orders, "offset", "orders": [{"id", "createdOn", "state",
//  "resi", "pieces", "total", "customer": {"id", "name", "email"}}, ...]}
nlohmann::json ListOrders(const nlohmann::json& orders, const nlohmann::json& profiles, const nlohmann::json& catalogue,
                          const OrderQuery& query);

// {"id", "createdOn", "state", "resi", "paymentMethod", "carrierMethod",
//  "courierCost", "address": {"address", "subdistrict", "city", "province"},
//  "customer": {"id", "name", "email", "phone"},
//  "lines": [{"itemId", "name", "inCatalogue", "unitPrice", "sizes": [{"size", "pieces"}], "pieces", "amount"}],
//  "itemsTotal", "total"}
nlohmann::json OrderDetail(const std::string& id, const nlohmann::json& order, const nlohmann::json& profile,
                           const nlohmann::json& catalogue);

// The order's state, or nothing when it holds none of the four.
std::optional<int> OrderState(const nlohmann::json& order);

// Why a waybill number will not do; empty when it will.
std::string WaybillProblem(const std::string& number);

} // namespace backend::console
