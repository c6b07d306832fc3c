#pragma once
// What the accounts service learns from an identity provider about the
// holder of one of its access tokens. The local providers answer it from
// their own store; a sign-in with a provider's credential trusts it.

#include <functional>
#include <optional>
#include <string>

namespace backend {

struct FederatedProfile {
    std::string providerId;  // "facebook.com", "twitter.com"
    std::string federatedId; // the provider's user id
    std::string email;       // empty when the provider account has none
    std::string displayName;
    std::string photoUrl;
};

// The profile behind an access token; nothing for a token (or provider) the
// providers do not know.
using FederatedIdentityLookup =
    std::function<std::optional<FederatedProfile>(const std::string& providerId, const std::string& accessToken)>;

} // namespace backend
