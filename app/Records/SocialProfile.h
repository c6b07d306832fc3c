#pragma once
// What a social sign-in knows of the customer from the provider, for the
// profile of an account made on its first sign-in.

#include <string>

#include "app/Records/GenderEnum.h"

struct SocialProfile {
    std::string Email;
    std::string UserName;
    std::string ProfilePictureUrl;
    Dunmarel::GenderEnum Gender = Dunmarel::GenderEnum::None;
};
