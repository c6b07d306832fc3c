#include "backend/push/PushToken.h"

#include <cstdio>
#include <stdexcept>

#include <sodium.h>

namespace backend::push {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

void EnsureSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

std::string RandomText(std::size_t length) {
    EnsureSodium();
    std::string text(length, 'A');
    for (char& c : text) c = kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
    return text;
}

bool InAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

} // namespace

std::string MakeRegistrationToken() {
    const std::string prefix = ":APA91b";
    const std::size_t instance = 22;
    return RandomText(instance) + prefix + RandomText(kTokenLength - instance - prefix.size());
}

bool IsWellFormedToken(std::string_view token) {
    if (token.size() != kTokenLength) return false;
    int colons = 0;
    for (char c : token) {
        if (c == ':') ++colons;
        else if (!InAlphabet(c)) return false;
    }
    return colons == 1;
}

std::string MakeMessageId(std::int64_t nowMicros) {
    EnsureSodium();
    std::uint64_t random = 0;
    randombytes_buf(&random, sizeof random);
    char text[64];
    std::snprintf(text, sizeof text, "0:%016lld%%%016llx", static_cast<long long>(nowMicros % 10000000000000000LL),
                  static_cast<unsigned long long>(random));
    return text;
}

bool IsWellFormedMessageId(std::string_view id) {
    if (id.size() != 2 + 16 + 1 + 16 || id.substr(0, 2) != "0:" || id[18] != '%') return false;
    for (std::size_t i = 2; i < 18; ++i)
        if (id[i] < '0' || id[i] > '9') return false;
    for (std::size_t i = 19; i < id.size(); ++i)
        if (!((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f'))) return false;
    return true;
}

std::string MakeServerKey() {
    return "AAAA" + RandomText(7) + ":APA91b" + RandomText(134);
}

std::int64_t RandomId() {
    EnsureSodium();
    std::uint64_t random = 0;
    randombytes_buf(&random, sizeof random);
    return static_cast<std::int64_t>(random >> 1);
}

} // namespace backend::push
