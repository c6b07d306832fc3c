#pragma once
// What an ID token says about its account. The token is the JWT-shaped text
// the accounts service signs; its payload is read, not checked (the servers
// check it; the client only learns from it).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace firebase::auth {

struct IdTokenClaims {
    std::string Uid;
    std::string Email;
    bool EmailVerified = false;
    std::int64_t ExpiresAtSeconds = 0;
};

// Nothing when the text is not header.payload.signature with a JSON payload.
std::optional<IdTokenClaims> ReadIdTokenClaims(std::string_view token);

} // namespace firebase::auth
