#pragma once
// The JSON the courier-cost service answers with: the envelope and the
// region and offer objects inside it, keys in the service's order.

#include <string>

#include <nlohmann/json.hpp>

#include "backend/courier/RegionTable.h"
#include "backend/courier/Tariff.h"
#include "backend/http/HttpMessage.h"

namespace backend::courier {

using Json = nlohmann::ordered_json;

// HTTP 200 with query, status OK, the members given (before "results") and results.
HttpResponse Success(Json query, Json results, Json members = Json::object());
// HTTP 400 with status only.
HttpResponse Failure(const std::string& description);

Json ToJson(const ProvinceRow& province);
Json ToJson(const CityRow& city);
Json ToJson(const SubdistrictRow& subdistrict);
Json ToJson(const CourierOffers& offers);

} // namespace backend::courier
