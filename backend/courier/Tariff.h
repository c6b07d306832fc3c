#pragma once
// The price model of the courier-cost service. A parcel is charged per
// started kilogram (1 g counts as 1 kg) at a rate that depends on the zone
// between the origin city and the destination, the courier and the service:
//
//   rate = round to 500 (zone rate × courier factor × service factor)
//   value = ceil(weight in g / 1000) × rate
//
// Zones: the same city, the same province, the same island, then three
// steps of distance between islands (Java, Sumatra, Bali and Nusa Tenggara,
// Kalimantan, Sulawesi, Maluku, Papua). The zone also sets the days a
// regular service takes; a cheaper service of a courier takes longer, the
// fast ones reach only the nearer zones. Each courier writes its estimate
// the way the real couriers do: "2-3", "1-2 HARI", "2 HARI", "48 JAM", or
// nothing at all.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend::courier {

enum class Zone { SameCity, SameProvince, SameIsland, NearIsland, FarIsland, Remote };

// Where the origin city lies and where the destination lies.
struct Place {
    int cityId = 0;
    int provinceId = 0;
};

Zone ZoneBetween(const Place& origin, const Place& destination);

struct ServiceOffer {
    std::string service;
    std::string description;
    int value = 0; // rupiah
    std::string etd;
};

struct CourierOffers {
    std::string code; // as the reply names it: "J&T" for the code "jnt"
    std::string name;
    std::vector<ServiceOffer> costs; // may be empty: no service reaches the zone
};

// The couriers known, as asked for ("jne", "pos", "tiki", "jnt" or "j&t",
// "sicepat"; any case).
bool IsKnownCourier(std::string_view code);
// The codes the error reply lists.
const char* KnownCourierList();

// Offers of one courier; nothing for an unknown code. weightGrams > 0.
std::optional<CourierOffers> Quote(std::string_view courierCode, Zone zone, int weightGrams);

} // namespace backend::courier
