#pragma once
// Starts the backend services. Until they come, it reports ready at once.

#include "app/Bases/Singleton.h"

class FirebaseManager : public Singleton<FirebaseManager> {
public:
    static constexpr std::string_view FullTypeName = "FirebaseManager";

    void Initialize() override { Singleton::Initialize(); }
};
