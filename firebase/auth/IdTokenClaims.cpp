/*
 * Reads the account's data out of an ID token without verifying its signature. ReadIdTokenClaims
 * cuts out the middle of the three dot-separated parts, decodes it with Base64UrlDecode and parses
 * the JSON. A broken frame gives nothing, whereas a missing or wrongly typed claim merely leaves
 * its field at the default.
 */
#include "firebase/auth/IdTokenClaims.h"

#include "engine/json/Record.h"

namespace firebase::auth {
namespace {

// Collects 6 bits per character and emits a byte once 8 are there. "TQ" gives 19 and 16, so the
// buffer is 19 * 64 + 16 = 1232 with 12 bits; shifted right by 4 that is 77, "M". The 4 left-over
// bits are dropped. Both base64 alphabets are accepted.
std::optional<std::string> Base64UrlDecode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '-' || c == '+') return 62;
        if (c == '_' || c == '/') return 63;
        return -1;
    };
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0) return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

} // namespace

std::optional<IdTokenClaims> ReadIdTokenClaims(std::string_view token) {
    auto first = token.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    auto second = token.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    auto payload = Base64UrlDecode(token.substr(first + 1, second - first - 1));
    if (!payload) return std::nullopt;
    // With exceptions switched off, bad JSON comes back as a discarded value, tested next.
    auto doc = engine::json::Json::parse(*payload, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    IdTokenClaims claims;
    auto text = [&doc](const char* key) {
        auto it = doc.find(key);
        return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    claims.Uid = text("user_id");
    if (claims.Uid.empty()) claims.Uid = text("sub");
    claims.Email = text("email");
    auto verified = doc.find("email_verified");
    claims.EmailVerified = verified != doc.end() && verified->is_boolean() && verified->get<bool>();
    auto exp = doc.find("exp");
    // In seconds since the epoch; 0 stands for no expiry claim.
    if (exp != doc.end() && exp->is_number()) claims.ExpiresAtSeconds = exp->get<std::int64_t>();
    return claims;
}

} // namespace firebase::auth
