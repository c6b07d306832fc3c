#pragma once
// The courier-cost API as the courier clients call it, under kBasePath:
//   GET  province[?id=]             the provinces
//   GET  city[?province=][&id=]     cities (all, one province's, or one)
//   GET  subdistrict?city=[&id=]    one city's subdistricts (or one)
//   POST cost                       form: origin, originType, destination,
//                                   destinationType, weight (g), courier
// Every reply is {"rajaongkir":{...}}: on success with "query" (the asked
// parameters), "status" {code 200, "OK"} and "results"; on any refusal
// HTTP 400 and only "status" with code 400 and a description. Every request
// needs the key in the header "key" (or the query parameter "key").
// Ids and postal codes are texts on the wire, prices and the asked weight
// numbers.

#include <cstddef>
#include <memory>
#include <string>

#include "backend/courier/RegionTable.h"
#include "backend/http/Route.h"

namespace backend::courier {

inline constexpr const char* kBasePath = "/courier";
// A cost form is a few dozen bytes; anything beyond this is refused.
inline constexpr std::size_t kMaxFormBytes = 4096;
inline constexpr int kMaxWeightGrams = 30000;

class CourierService final : public Service {
public:
    CourierService(std::string apiKey, std::shared_ptr<const RegionTable> regions);

    std::vector<Route> Routes() override;

    HttpResponse Province(const HttpRequest& request) const;
    HttpResponse City(const HttpRequest& request) const;
    HttpResponse Subdistrict(const HttpRequest& request) const;
    HttpResponse Cost(const HttpRequest& request) const;

private:
    std::optional<HttpResponse> CheckKey(const HttpRequest& request) const;

    std::string _apiKey;
    std::shared_ptr<const RegionTable> _regions;
};

} // namespace backend::courier
