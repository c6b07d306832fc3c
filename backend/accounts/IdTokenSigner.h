#pragma once
// Issues and checks the backend's ID tokens: JWT-shaped texts
// (header.payload.signature, Base64url) signed with HMAC-SHA256 under a secret
// kept in the data directory. The secret file is created on first use with
// owner-only permissions (0600) and never leaves it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "backend/http/HttpMessage.h"

namespace backend::accounts {

struct IdTokenCheck {
    IdTokenState state = IdTokenState::Invalid;
    std::optional<AuthClaims> claims; // set when state is Valid
};

class IdTokenSigner {
public:
    static constexpr std::int64_t kLifetimeSeconds = 3600;

    // Reads the secret from secretFile, creating it when missing. Throws
    // std::runtime_error when it cannot be read or written.
    IdTokenSigner(const std::filesystem::path& secretFile, std::string projectId);

    // A token for uid valid from issuedAtSeconds for kLifetimeSeconds.
    std::string Issue(const std::string& uid, const std::string& email, bool emailVerified,
                      std::int64_t issuedAtSeconds) const;

    // Checks signature, shape, audience and expiry against nowSeconds.
    IdTokenCheck Check(const std::string& token, std::int64_t nowSeconds) const;

private:
    std::string Sign(const std::string& signedPart) const;

    std::string _secret;
    std::string _projectId;
};

// Reads the secret in path, or creates one there (0600) when there is none.
std::string LoadOrCreateSecret(const std::filesystem::path& path, std::size_t bytes);

} // namespace backend::accounts
