#pragma once
// The courier-cost service's shipping offers:
// {"rajaongkir":{"results":[{courier, "costs":[{service, "cost":[...]}]}]}}.
// Field names are the reply's keys.

#include <string>
#include <vector>

struct CostValueResult {
    int value = 0; // shipping price, rupiah
    std::string etd; // delivery estimate as free text ("2-3", "2 HARI", "48 JAM")
    std::string note;

    template <class V>
    void Fields(V& v) {
        v("value", value);
        v("etd", etd);
        v("note", note);
    }
};

struct ServiceResult {
    std::string service;
    std::string description;
    std::vector<CostValueResult> cost; // only the first entry is used

    template <class V>
    void Fields(V& v) {
        v("service", service);
        v("description", description);
        v("cost", cost);
    }
};

struct CostResult {
    std::string code;
    std::string name;
    std::vector<ServiceResult> costs; // the courier's services to the destination

    template <class V>
    void Fields(V& v) {
        v("code", code);
        v("name", name);
        v("costs", costs);
    }
};

struct CostData {
    std::vector<CostResult> results; // one per courier asked for

    template <class V>
    void Fields(V& v) {
        v("results", results);
    }
};

struct Cost {
    CostData rajaongkir;

    template <class V>
    void Fields(V& v) {
        v("rajaongkir", rajaongkir);
    }
};
