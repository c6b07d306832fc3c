#pragma once
// Fetches the remote configuration at start-up (always from the service,
// never from a cached fetch), makes the fetched values the active ones and
// reports ready; a failed, cancelled or throttled fetch is only logged and
// start-up goes on with the values already active. Other services read values
// by key from the remote-configuration client ("server_messenger_token").

#include "app/Bases/Singleton.h"

class FirebaseRemoteConfigManager : public Singleton<FirebaseRemoteConfigManager> {
public:
    static constexpr std::string_view FullTypeName = "FirebaseRemoteConfigManager";

    void Initialize() override;

private:
    engine::Routine FetchAndActivate();
};
