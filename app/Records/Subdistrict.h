#pragma once
// The courier-cost service's subdistricts of one city:
// {"rajaongkir":{"results":[...]}}. Field names are the reply's keys; the
// subdistrict id (the cost destination) arrives as text and reads as a number.

#include <cstddef>
#include <string>
#include <vector>

struct SubdistrictResult {
    int subdistrict_id = 0;
    std::string province_id;
    std::string province;
    std::string city_id;
    std::string city;
    std::string type;
    std::string subdistrict_name;

    template <class V>
    void Fields(V& v) {
        v("subdistrict_id", subdistrict_id);
        v("province_id", province_id);
        v("province", province);
        v("city_id", city_id);
        v("city", city);
        v("type", type);
        v("subdistrict_name", subdistrict_name);
    }
};

struct SubdistrictData {
    std::vector<SubdistrictResult> results;

    template <class V>
    void Fields(V& v) {
        v("results", results);
    }
};

struct Subdistrict {
    SubdistrictData rajaongkir;

    // Position of the first subdistrict with that id, or -1.
    int GetSubdistrictIndex(int subdistrictId) const {
        for (std::size_t i = 0; i < rajaongkir.results.size(); ++i)
            if (rajaongkir.results[i].subdistrict_id == subdistrictId) return static_cast<int>(i);
        return -1;
    }

    template <class V>
    void Fields(V& v) {
        v("rajaongkir", rajaongkir);
    }
};
