#pragma once
// The courier-cost service's cities of one province:
// {"rajaongkir":{"results":[...]}}. Field names are the reply's keys; the
// city id arrives as text and reads as a number.

#include <cstddef>
#include <string>
#include <vector>

struct CityResult {
    int city_id = 0;
    std::string province_id;
    std::string province;
    std::string type; // "Kabupaten" or "Kota", shown before the name
    std::string city_name;
    std::string postal_code;

    template <class V>
    void Fields(V& v) {
        v("city_id", city_id);
        v("province_id", province_id);
        v("province", province);
        v("type", type);
        v("city_name", city_name);
        v("postal_code", postal_code);
    }
};

struct CityData {
    std::vector<CityResult> results;

    template <class V>
    void Fields(V& v) {
        v("results", results);
    }
};

struct City {
    CityData rajaongkir;

    // Position of the first city with that id, or -1.
    int GetCityIndex(int cityId) const {
        for (std::size_t i = 0; i < rajaongkir.results.size(); ++i)
            if (rajaongkir.results[i].city_id == cityId) return static_cast<int>(i);
        return -1;
    }

    template <class V>
    void Fields(V& v) {
        v("rajaongkir", rajaongkir);
    }
};
