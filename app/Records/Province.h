#pragma once
// The courier-cost service's province list: {"rajaongkir":{"results":[...]}}.
// Field names are the reply's keys; ids arrive as texts and read as numbers.

#include <cstddef>
#include <string>
#include <vector>

struct ProvinceResult {
    int province_id = 0;
    std::string province;

    template <class V>
    void Fields(V& v) {
        v("province_id", province_id);
        v("province", province);
    }
};

struct ProvinceData {
    std::vector<ProvinceResult> results; // in the service's order

    template <class V>
    void Fields(V& v) {
        v("results", results);
    }
};

struct Province {
    ProvinceData rajaongkir;

    // Position of the first province with that id, or -1.
    int GetProvinceIndex(int provinceId) const {
        for (std::size_t i = 0; i < rajaongkir.results.size(); ++i)
            if (rajaongkir.results[i].province_id == provinceId) return static_cast<int>(i);
        return -1;
    }

    template <class V>
    void Fields(V& v) {
        v("rajaongkir", rajaongkir);
    }
};
