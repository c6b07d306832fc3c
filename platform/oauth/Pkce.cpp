#include "platform/oauth/Pkce.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "platform/host/Random.h"

namespace platform::oauth {
namespace {

std::string RandomText() {
    std::array<std::uint8_t, 32> bytes{};
    if (auto filled = Random::Fill(bytes); !filled.Ok()) throw std::runtime_error("no random source: " + filled.Message);
    return Base64Url(std::string(bytes.begin(), bytes.end()));
}

} // namespace

std::string Base64Url(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
    }
    return out;
}

std::string Pkce::ChallengeOf(const std::string& verifier) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    return Base64Url(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

Pkce Pkce::Make() {
    Pkce pkce;
    pkce.Verifier = RandomText();
    pkce.Challenge = ChallengeOf(pkce.Verifier);
    return pkce;
}

std::string RandomState() { return RandomText(); }

} // namespace platform::oauth
