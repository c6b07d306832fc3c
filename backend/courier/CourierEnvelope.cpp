#include "backend/courier/CourierEnvelope.h"

namespace backend::courier {

HttpResponse Success(Json query, Json results, Json members) {
    Json body = Json::object();
    body["query"] = std::move(query);
    body["status"] = {{"code", 200}, {"description", "OK"}};
    for (auto& [key, value] : members.items()) body[key] = value;
    body["results"] = std::move(results);
    HttpResponse response = HttpResponse::Json(200, Json{{"rajaongkir", std::move(body)}}.dump());
    response.contentType = "application/json";
    return response;
}

HttpResponse Failure(const std::string& description) {
    Json body = {{"rajaongkir", {{"status", {{"code", 400}, {"description", description}}}}}};
    HttpResponse response = HttpResponse::Json(400, body.dump());
    response.contentType = "application/json";
    return response;
}

Json ToJson(const ProvinceRow& province) {
    return {{"province_id", std::to_string(province.id)}, {"province", province.name}};
}

Json ToJson(const CityRow& city) {
    return {{"city_id", std::to_string(city.id)}, {"province_id", std::to_string(city.provinceId)},
            {"province", city.province},          {"type", city.type},
            {"city_name", city.name},             {"postal_code", city.postalCode}};
}

Json ToJson(const SubdistrictRow& subdistrict) {
    return {{"subdistrict_id", std::to_string(subdistrict.id)},
            {"province_id", std::to_string(subdistrict.provinceId)},
            {"province", subdistrict.province},
            {"city_id", std::to_string(subdistrict.cityId)},
            {"city", subdistrict.city},
            {"type", subdistrict.type},
            {"subdistrict_name", subdistrict.name}};
}

Json ToJson(const CourierOffers& offers) {
    Json costs = Json::array();
    for (const auto& offer : offers.costs)
        costs.push_back({{"service", offer.service},
                         {"description", offer.description},
                         {"cost", Json::array({{{"value", offer.value}, {"etd", offer.etd}, {"note", ""}}})}});
    return {{"code", offers.code}, {"name", offers.name}, {"costs", std::move(costs)}};
}

} // namespace backend::courier
