#pragma once
// A customer's gender. In a profile update None means "no gender given";
// a new profile holds Male, the first value.

#include <string_view>

#include "app/Utilities/EnumNames.h"

namespace Dunmarel {

enum class GenderEnum : int { Male = 0, Female = 1, None = 2 };

} // namespace Dunmarel

template <>
struct EnumNames<Dunmarel::GenderEnum> {
    static constexpr std::string_view TypeName = "GenderEnum";
    static constexpr EnumName<Dunmarel::GenderEnum> Values[] = {
        {Dunmarel::GenderEnum::Male, "Male"},
        {Dunmarel::GenderEnum::Female, "Female"},
        {Dunmarel::GenderEnum::None, "None"},
    };
};
