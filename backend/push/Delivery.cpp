#include "backend/push/Delivery.h"

namespace backend::push {

namespace {

std::string AsText(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

} // namespace

nlohmann::ordered_json MakeDelivery(const nlohmann::json& request) {
    nlohmann::ordered_json delivery;
    delivery["message_id"] = "";
    delivery["from"] = request.contains("from") ? AsText(request["from"]) : std::string();
    delivery["data"] = nlohmann::ordered_json::object();
    if (auto data = request.find("data"); data != request.end() && data->is_object())
        for (const auto& [key, value] : data->items()) delivery["data"][key] = AsText(value);
    if (auto notification = request.find("notification"); notification != request.end() && notification->is_object()) {
        delivery["notification"] = nlohmann::ordered_json::object();
        for (const auto& [key, value] : notification->items()) delivery["notification"][key] = AsText(value);
    }
    return delivery;
}

} // namespace backend::push
