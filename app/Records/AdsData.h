/*
 * Holds an advertisement's name, id and type, and hands them to a visitor under their field names.
 */
#pragma once
// One configured advertisement.

#include <string>

enum class AdTypeEnum : int { Banner = 0, Video = 1 };

struct AdsData {
    std::string AdsName = "No Name";
    std::string AdsId;
    AdTypeEnum AdType = AdTypeEnum::Banner;

    template <class V>
    void Fields(V& v) {
        v("AdsName", AdsName);
        v("AdsId", AdsId);
        v("AdType", AdType);
    }
};
