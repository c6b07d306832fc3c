#pragma once
// Social sign-in (two web login providers). Until it comes, it reports ready at once.

#include "app/Bases/Singleton.h"

class SocialMediaManager : public Singleton<SocialMediaManager> {
public:
    static constexpr std::string_view FullTypeName = "SocialMediaManager";

    void Initialize() override { Singleton::Initialize(); }
};
