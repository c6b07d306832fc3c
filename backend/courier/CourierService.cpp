#include "backend/courier/CourierService.h"

#include <charconv>
#include <map>
#include <variant>

#include "backend/admin/AdminSecret.h"
#include "backend/common/Encoding.h"
#include "backend/courier/CourierEnvelope.h"
#include "backend/courier/Tariff.h"

namespace backend::courier {
namespace {

constexpr const char* kInvalidKey = "Invalid key. API key tidak ditemukan di database RajaOngkir.";

std::optional<int> ParseId(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

// A parameter by the name the descriptions use ("Province", "City", ...).
struct Parameter {
    const char* key;
    const char* label;
};

// The parameters asked for, as texts; "key" is not echoed.
Json QueryEcho(const HttpRequest& request, std::initializer_list<const char*> keys) {
    Json query = Json::object();
    for (const char* key : keys)
        if (const std::string* value = request.Query(key)) query[key] = *value;
    return query.empty() ? Json::array() : query;
}

std::string NotValid(const Parameter& p) {
    return std::string("Bad request. ") + p.label + " tidak valid";
}

std::string Missing(const Parameter& p) {
    return std::string("Bad request. ") + p.label + " harus diisi";
}

std::string NotFound(const Parameter& p) {
    return std::string("Bad request. ") + p.label + " tidak ditemukan";
}

// Reads an optional id query parameter: nothing asked, an id, or a refusal.
struct OptionalId {
    std::optional<int> id;
    std::optional<std::string> refusal;
};

OptionalId QueryId(const HttpRequest& request, const Parameter& p) {
    const std::string* text = request.Query(p.key);
    if (!text) return {};
    auto id = ParseId(*text);
    if (!id) return {std::nullopt, NotValid(p)};
    return {id, std::nullopt};
}

constexpr Parameter kProvince{"province", "Province"};
constexpr Parameter kCity{"city", "City"};
constexpr Parameter kId{"id", "ID"};

} // namespace

CourierService::CourierService(std::string apiKey, std::shared_ptr<const RegionTable> regions)
    : _apiKey(std::move(apiKey)), _regions(std::move(regions)) {}

std::vector<Route> CourierService::Routes() {
    const std::string base = kBasePath;
    auto answer = [this](HttpResponse (CourierService::*handler)(const HttpRequest&) const) {
        return AnswerHandler([this, handler](const HttpRequest& request) {
            if (auto refused = CheckKey(request)) return *refused;
            return (this->*handler)(request);
        });
    };
    return {
        {.methods = {"GET"}, .pattern = base + "/province", .handler = answer(&CourierService::Province)},
        {.methods = {"GET"}, .pattern = base + "/city", .handler = answer(&CourierService::City)},
        {.methods = {"GET"}, .pattern = base + "/subdistrict", .handler = answer(&CourierService::Subdistrict)},
        {.methods = {"POST"},
         .pattern = base + "/cost",
         .handler = answer(&CourierService::Cost),
         .screen = [](const HttpRequest& head) -> std::optional<HttpResponse> {
             const std::string* length = head.Header("content-length");
             if (!length) return std::nullopt;
             std::size_t bytes = 0;
             auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), bytes);
             if (ec == std::errc() && end == length->data() + length->size() && bytes <= kMaxFormBytes)
                 return std::nullopt;
             return Failure("Bad request. Request terlalu besar");
         }},
        // Everything else under the base path answers in the service's envelope.
        {.pattern = base + "/{rest...}",
         .handler = AnswerHandler([this](const HttpRequest& request) {
             if (auto refused = CheckKey(request)) return *refused;
             return Failure("Bad request. Endpoint " + request.method + " " + request.path + " tidak dikenal");
         })},
    };
}

std::optional<HttpResponse> CourierService::CheckKey(const HttpRequest& request) const {
    const std::string* key = request.Header("key");
    if (!key) key = request.Query("key");
    if (!key || !admin::SecretsEqual(*key, _apiKey)) return Failure(kInvalidKey);
    return std::nullopt;
}

HttpResponse CourierService::Province(const HttpRequest& request) const {
    auto id = QueryId(request, kId);
    if (id.refusal) return Failure(*id.refusal);
    Json query = QueryEcho(request, {"id"});
    if (id.id) {
        const ProvinceRow* province = _regions->FindProvince(*id.id);
        if (!province) return Failure(NotFound(kProvince));
        return Success(std::move(query), ToJson(*province));
    }
    Json results = Json::array();
    for (const auto& province : _regions->Provinces()) results.push_back(ToJson(province));
    return Success(std::move(query), std::move(results));
}

HttpResponse CourierService::City(const HttpRequest& request) const {
    auto province = QueryId(request, kProvince);
    if (province.refusal) return Failure(*province.refusal);
    auto id = QueryId(request, kId);
    if (id.refusal) return Failure(*id.refusal);
    Json query = QueryEcho(request, {"province", "id"});
    if (province.id && !_regions->FindProvince(*province.id)) return Failure(NotFound(kProvince));
    if (id.id) {
        const CityRow* city = _regions->FindCity(*id.id);
        if (!city || (province.id && city->provinceId != *province.id)) return Failure(NotFound(kCity));
        return Success(std::move(query), ToJson(*city));
    }
    Json results = Json::array();
    if (province.id) {
        for (const auto& city : _regions->CitiesOf(*province.id)) results.push_back(ToJson(city));
    } else {
        for (const auto& city : _regions->Cities()) results.push_back(ToJson(city));
    }
    return Success(std::move(query), std::move(results));
}

HttpResponse CourierService::Subdistrict(const HttpRequest& request) const {
    auto city = QueryId(request, kCity);
    if (city.refusal) return Failure(*city.refusal);
    if (!city.id) return Failure(Missing(kCity));
    auto id = QueryId(request, kId);
    if (id.refusal) return Failure(*id.refusal);
    if (!_regions->FindCity(*city.id)) return Failure(NotFound(kCity));
    Json query = QueryEcho(request, {"city", "id"});
    if (id.id) {
        const SubdistrictRow* subdistrict = _regions->FindSubdistrict(*id.id);
        if (!subdistrict || subdistrict->cityId != *city.id) return Failure(NotFound({"id", "Subdistrict"}));
        return Success(std::move(query), ToJson(*subdistrict));
    }
    Json results = Json::array();
    for (const auto& subdistrict : _regions->SubdistrictsOf(*city.id)) results.push_back(ToJson(subdistrict));
    return Success(std::move(query), std::move(results));
}

namespace {

// One end of a parcel's way: a city or a subdistrict, read from the form.
struct End {
    Place place;
    Json details;
};

std::variant<End, std::string> ReadEnd(const std::map<std::string, std::string>& form, const RegionTable& regions,
                                       const Parameter& idField, const Parameter& typeField) {
    auto id = form.find(idField.key);
    if (id == form.end() || id->second.empty()) return Missing(idField);
    auto type = form.find(typeField.key);
    if (type == form.end() || type->second.empty()) return Missing(typeField);
    auto number = ParseId(id->second);
    if (!number) return NotValid(idField);
    if (type->second == "city") {
        const CityRow* city = regions.FindCity(*number);
        if (!city) return NotFound(idField);
        return End{{city->id, city->provinceId}, ToJson(*city)};
    }
    if (type->second == "subdistrict") {
        const SubdistrictRow* subdistrict = regions.FindSubdistrict(*number);
        if (!subdistrict) return NotFound(idField);
        return End{{subdistrict->cityId, subdistrict->provinceId}, ToJson(*subdistrict)};
    }
    return std::string("Bad request. ") + typeField.label + " harus city atau subdistrict";
}

std::vector<std::string> SplitCouriers(const std::string& text) {
    std::vector<std::string> codes;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = text.find(':', start);
        codes.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return codes;
}

} // namespace

HttpResponse CourierService::Cost(const HttpRequest& request) const {
    if (request.body.size() > kMaxFormBytes) return Failure("Bad request. Request terlalu besar");
    auto form = encoding::ParseFormBody(request.body);
    if (!form) return Failure("Bad request. Form tidak dapat dibaca");

    auto origin = ReadEnd(*form, *_regions, {"origin", "Origin"}, {"originType", "OriginType"});
    if (auto* refusal = std::get_if<std::string>(&origin)) return Failure(*refusal);
    auto destination = ReadEnd(*form, *_regions, {"destination", "Destination"}, {"destinationType", "DestinationType"});
    if (auto* refusal = std::get_if<std::string>(&destination)) return Failure(*refusal);

    constexpr Parameter kWeight{"weight", "Weight"};
    auto weightText = form->find("weight");
    if (weightText == form->end() || weightText->second.empty()) return Failure(Missing(kWeight));
    int weight = 0;
    {
        const std::string& text = weightText->second;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), weight);
        if (ec != std::errc() || end != text.data() + text.size()) return Failure(NotValid(kWeight));
    }
    if (weight <= 0 || weight > kMaxWeightGrams)
        return Failure("Bad request. Weight harus lebih dari 0 dan paling banyak " + std::to_string(kMaxWeightGrams) +
                       " gram");

    auto courierText = form->find("courier");
    if (courierText == form->end() || courierText->second.empty())
        return Failure(std::string("Bad request. Kurir yang valid adalah ") + KnownCourierList() + ".");
    const std::vector<std::string> couriers = SplitCouriers(courierText->second);
    for (const auto& code : couriers)
        if (!IsKnownCourier(code)) return Failure(std::string("Bad request. Kurir yang valid adalah ") + KnownCourierList() + ".");

    const End& from = std::get<End>(origin);
    const End& to = std::get<End>(destination);
    const Zone zone = ZoneBetween(from.place, to.place);
    Json results = Json::array();
    for (const auto& code : couriers) results.push_back(ToJson(*Quote(code, zone, weight)));

    Json query = Json::object();
    query["origin"] = form->at("origin");
    query["originType"] = form->at("originType");
    query["destination"] = form->at("destination");
    query["destinationType"] = form->at("destinationType");
    query["weight"] = weight;
    query["courier"] = courierText->second;
    Json members = Json::object();
    members["origin_details"] = from.details;
    members["destination_details"] = to.details;
    return Success(std::move(query), std::move(results), std::move(members));
}

} // namespace backend::courier
