#pragma once
// This device's push registration token as the messaging service holds it
// (RegistrationToken, and OnTokenRetrieved for the tokens to come), for the
// profile save and the token rule after sign-in. The helpers take any
// service type, so that a service without those members reads as having no
// token and taking no listener.

#include <functional>
#include <string>

#include "app/Managers/FirebaseMessagingManager.h"

namespace push_token {

template <class M>
std::string RegistrationTokenOf(const M& messaging) {
    if constexpr (requires { std::string(messaging.RegistrationToken); }) return std::string(messaging.RegistrationToken);
    else return {};
}

// Adds onTokenRetrieved to the messaging service's OnTokenRetrieved; false
// when the service has no such list.
template <class M>
bool AddTokenListener(M& messaging, std::function<void()> onTokenRetrieved) {
    if constexpr (requires { messaging.OnTokenRetrieved.AddListener([](auto&&...) {}); }) {
        messaging.OnTokenRetrieved.AddListener([onTokenRetrieved](auto&&...) { onTokenRetrieved(); });
        return true;
    } else {
        return false;
    }
}

inline std::string CurrentRegistrationToken() {
    if (!FirebaseMessagingManager::InstanceReady()) return {};
    auto* messaging = FirebaseMessagingManager::Instance();
    return messaging ? RegistrationTokenOf(*messaging) : std::string();
}

} // namespace push_token
