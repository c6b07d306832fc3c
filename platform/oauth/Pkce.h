#pragma once
// Proof Key for Code Exchange (RFC 7636) and the state of an authorization
// request: random texts a desktop client keeps for one sign-in, so that only
// it can exchange the code, and only the answer to its own request counts.

#include <string>

namespace platform::oauth {

struct Pkce {
    std::string Verifier;  // 43 characters of base64url, from 32 random bytes
    std::string Challenge; // base64url of the verifier's SHA-256 ("S256")

    // Fails (throws std::runtime_error) only when the system has no random source.
    static Pkce Make();
    static std::string ChallengeOf(const std::string& verifier);
};

// 32 random bytes in base64url: the request's state.
std::string RandomState();

std::string Base64Url(const std::string& bytes);

} // namespace platform::oauth
