#pragma once
// The profile's answer to the rate-the-app question; a new profile starts
// NotRated.

#include <string_view>

#include "app/Utilities/EnumNames.h"

enum class RatingEnum : int { Rated = 0, Declined = 1, NotRated = 2 };

template <>
struct EnumNames<RatingEnum> {
    static constexpr std::string_view TypeName = "RatingEnum";
    static constexpr EnumName<RatingEnum> Values[] = {
        {RatingEnum::Rated, "Rated"},
        {RatingEnum::Declined, "Declined"},
        {RatingEnum::NotRated, "NotRated"},
    };
};
