/*
 * Prices a parcel for one courier from fixed tables. ZoneBetween turns two places into a zone;
 * Quote then looks up the courier, drops the services that do not serve that zone, and works out
 * cost and delivery estimate for the rest. The tables do not change once built, so calls share no
 * mutable state. The zone tables are indexed by enum values, so their rows must keep the order of
 * the enums.
 */
#include "backend/courier/Tariff.h"

#include <array>
#include <cctype>
#include <cmath>

namespace backend::courier {
namespace {

enum Island { Java, Sumatra, BaliNusa, Kalimantan, Sulawesi, Maluku, Papua, IslandCount };

// Any id without a case of its own lands on Papua, so a new province elsewhere needs a case here.
Island IslandOf(int provinceId) {
    switch (provinceId) {
    case 3: case 5: case 6: case 9: case 10: case 11: return Java;
    case 2: case 4: case 8: case 17: case 18: case 21: case 26: case 32: case 33: case 34: return Sumatra;
    case 1: case 22: case 23: return BaliNusa;
    case 12: case 13: case 14: case 15: case 16: return Kalimantan;
    case 7: case 27: case 28: case 29: case 30: case 31: return Sulawesi;
    case 19: case 20: return Maluku;
    default: return Papua; // 24, 25
    }
}

// The matrix reads the same by row and by column, so swapping origin and destination does not
// change the zone. Its diagonal is SameIsland, because ZoneBetween settles closer matches before
// it looks here.
constexpr Zone N = Zone::NearIsland, F = Zone::FarIsland, R = Zone::Remote, I = Zone::SameIsland;
// Between islands, in the order of Island.
constexpr std::array<std::array<Zone, IslandCount>, IslandCount> kIslandZones = {{
    {I, N, N, N, F, R, R},
    {N, I, F, F, F, R, R},
    {N, F, I, F, F, R, R},
    {N, F, F, I, F, R, R},
    {F, F, F, F, I, F, R},
    {R, R, R, R, F, I, F},
    {R, R, R, R, R, F, I},
}};

struct ZoneTariff {
    int regularRatePerKg;
    int regularDays; // the first day of a regular service's estimate
};

// Indexed by the numeric value of Zone, so the rows must follow the order of that enum.
constexpr std::array<ZoneTariff, 6> kZones = {{
    {9000, 1},  // same city
    {10000, 1}, // same province
    {16000, 2}, // same island
    {28000, 3}, // near island
    {42000, 4}, // far island
    {85000, 6}, // remote
}};

enum class EtdStyle {
    Range,     // "2-3"
    RangeHari, // "2-3 HARI"
    Hari,      // "2 HARI" (the first day)
    Single,    // "2"
    Jam,       // "48 JAM" (the last day, in hours)
    None,      // ""
};

// Rows are filled by position, and farthest stands before nearest. Both limits are inclusive: JTR,
// from SameIsland to FarIsland, is offered neither within a province nor for Remote. When
// fixedDays is above 0, extraDays and spanDays are ignored.
struct ServiceTariff {
    const char* service;
    const char* description;
    double factor;     // of the zone's regular rate
    int extraDays;     // added to the zone's days
    int spanDays;      // last day - first day
    int fixedDays;     // > 0: always this many days, whatever the zone
    Zone farthest;     // reaches no zone beyond
    Zone nearest;      // offered from this zone on
    EtdStyle style;
};

// askedCode must be lower case, because FindCourier compares it with lowered input.
struct CourierTariff {
    const char* askedCode;
    const char* replyCode;
    const char* name;
    double factor;
    std::vector<ServiceTariff> services;
};

const std::vector<CourierTariff>& Couriers() {
    // Built on the first call and constant afterwards, so the pointers FindCourier hands out stay
    // valid.
    static const std::vector<CourierTariff> couriers = {
        {"jne", "jne", "Jalur Nugraha Ekakurir (JNE)", 1.0,
         {{"OKE", "Ongkos Kirim Ekonomis", 0.88, 1, 1, 0, Zone::Remote, Zone::SameProvince, EtdStyle::Range},
          {"REG", "Layanan Reguler", 1.0, 0, 1, 0, Zone::Remote, Zone::SameCity, EtdStyle::Range},
          {"YES", "Yakin Esok Sampai", 1.85, 0, 0, 1, Zone::NearIsland, Zone::SameCity, EtdStyle::Range},
          {"JTR", "JNE Trucking", 0.7, 3, 2, 0, Zone::FarIsland, Zone::SameIsland, EtdStyle::None}}},
        {"pos", "pos", "POS Indonesia (POS)", 0.95,
         {{"Pos Reguler", "Pos Reguler", 0.8, 2, 0, 0, Zone::Remote, Zone::SameCity, EtdStyle::Hari},
          {"Paket Kilat Khusus", "Paket Kilat Khusus", 1.0, 0, 0, 0, Zone::Remote, Zone::SameCity, EtdStyle::Hari},
          {"Express Next Day Barang", "Express Next Day Barang", 1.6, 0, 0, 1, Zone::NearIsland, Zone::SameCity,
           EtdStyle::Hari}}},
        {"tiki", "tiki", "Citra Van Titipan Kilat (TIKI)", 1.05,
         {{"ECO", "Economy Service", 0.82, 2, 0, 0, Zone::Remote, Zone::SameCity, EtdStyle::Single},
          {"REG", "Regular Service", 1.0, 0, 0, 0, Zone::Remote, Zone::SameCity, EtdStyle::Single},
          {"ONS", "Over Night Service", 1.45, 0, 0, 1, Zone::NearIsland, Zone::SameCity, EtdStyle::Single}}},
        {"jnt", "J&T", "J&T Express", 0.97,
         {{"EZ", "Regular Service", 1.0, 0, 1, 0, Zone::Remote, Zone::SameCity, EtdStyle::RangeHari},
          {"JSD", "Same Day Service", 1.9, 0, 0, 1, Zone::SameProvince, Zone::SameCity, EtdStyle::RangeHari}}},
        {"sicepat", "sicepat", "SiCepat Express", 0.92,
         {{"GOKIL", "Cargo", 0.65, 2, 2, 0, Zone::FarIsland, Zone::SameIsland, EtdStyle::None},
          {"REG", "Layanan Reguler", 1.0, 0, 1, 0, Zone::Remote, Zone::SameCity, EtdStyle::Jam},
          {"BEST", "Besok Sampai Tujuan", 1.5, 0, 0, 1, Zone::NearIsland, Zone::SameCity, EtdStyle::Jam}}},
    };
    return couriers;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for negative values other than EOF, hence the cast for bytes above 127.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

const CourierTariff* FindCourier(std::string_view code) {
    std::string lower = Lower(code);
    if (lower == "j&t") lower = "jnt";
    for (const auto& courier : Couriers())
        if (lower == courier.askedCode) return &courier;
    return nullptr;
}

// Range prints both days even when they are equal, so YES gives "1-1", while RangeHari folds them,
// so JSD gives "1 HARI". Jam converts the last day: 2 becomes "48 JAM".
std::string Estimate(EtdStyle style, int first, int last) {
    switch (style) {
    case EtdStyle::Range: return std::to_string(first) + "-" + std::to_string(last);
    case EtdStyle::RangeHari:
        return (first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last)) + " HARI";
    case EtdStyle::Hari: return std::to_string(first) + " HARI";
    case EtdStyle::Single: return std::to_string(first);
    case EtdStyle::Jam: return std::to_string(last * 24) + " JAM";
    case EtdStyle::None: return "";
    }
    return "";
}

} // namespace

Zone ZoneBetween(const Place& origin, const Place& destination) {
    // The city is compared first: places in one city normally share a province too and would
    // otherwise get the SameProvince rate.
    if (origin.cityId == destination.cityId) return Zone::SameCity;
    if (origin.provinceId == destination.provinceId) return Zone::SameProvince;
    return kIslandZones[IslandOf(origin.provinceId)][IslandOf(destination.provinceId)];
}

bool IsKnownCourier(std::string_view code) {
    return FindCourier(code) != nullptr;
}

const char* KnownCourierList() {
    // Written by hand, not derived from Couriers(), so the two must be changed together.
    return "jne, pos, tiki, jnt, dan sicepat";
}

std::optional<CourierOffers> Quote(std::string_view courierCode, Zone zone, int weightGrams) {
    const CourierTariff* courier = FindCourier(courierCode);
    if (!courier) return std::nullopt;
    const ZoneTariff& tariff = kZones[static_cast<std::size_t>(zone)];
    // Adding 999 makes the integer division round up: 1000 g gives 1999 / 1000 = 1, 1001 g gives
    // 2000 / 1000 = 2.
    const int kilograms = std::max(1, (weightGrams + 999) / 1000);
    CourierOffers offers{courier->replyCode, courier->name, {}};
    for (const auto& service : courier->services) {
        // The comparisons rely on Zone being declared from nearest to farthest.
        if (zone > service.farthest || zone < service.nearest) continue;
        const double rate = tariff.regularRatePerKg * courier->factor * service.factor;
        // The rate per kilogram is rounded before it is multiplied by the weight. JNE OKE within a
        // province: 10000 × 0.88 = 8800 becomes 9000, so 2 kg cost 18000; rounding the total of
        // 17600 would give 17500.
        const int roundedRate = static_cast<int>(std::lround(rate / 500.0)) * 500;
        // JNE OKE to a far island: 4 + 1 = 5 days at first, 5 + 1 = 6 at last, written "5-6".
        const int first = service.fixedDays > 0 ? service.fixedDays : tariff.regularDays + service.extraDays;
        const int last = service.fixedDays > 0 ? service.fixedDays : first + service.spanDays;
        offers.costs.push_back({service.service, service.description, kilograms * roundedRate,
                                Estimate(service.style, first, last)});
    }
    return offers;
}

} // namespace backend::courier
