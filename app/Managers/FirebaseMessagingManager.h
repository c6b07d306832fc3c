#pragma once
// The push messaging service. Its registration and chat delivery come with
// the messaging screens; until then it reports ready as soon as the loading
// pass reaches it.

#include "app/Bases/Singleton.h"

class FirebaseMessagingManager : public Singleton<FirebaseMessagingManager> {
public:
    static constexpr std::string_view FullTypeName = "FirebaseMessagingManager";

    void Initialize() override { Singleton::Initialize(); }
};
