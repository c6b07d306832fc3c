/*
 * Converts bytes to and from Base64, percent escapes, form fields and hex, and draws random
 * strings. The decoders return nothing on malformed input instead of a partial result. Functions
 * that call libsodium go through EnsureSodium first, directly or through a helper, so callers need
 * no set-up of their own.
 */
#include "backend/common/Encoding.h"

#include <sodium.h>

#include <stdexcept>

namespace backend::encoding {
namespace {

// sodium_init gives 0 the first time, 1 when already initialised and -1 on failure, hence the test
// for >= 0. The result is remembered, so after a failure each later call throws as well.
void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

std::string ToBase64(std::string_view bytes, int variant) {
    EnsureSodium();
    // The length libsodium reports includes a NUL: 3 bytes ask for 5 characters, of which 4 are
    // kept.
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), variant);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string Base64(std::string_view bytes) { return ToBase64(bytes, sodium_base64_VARIANT_ORIGINAL); }

std::string Base64Url(std::string_view bytes) {
    return ToBase64(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::string> FromBase64Url(std::string_view text) {
    EnsureSodium();
    // Four characters carry three bytes; the extra 3 makes up for the division rounding down.
    std::string out(text.size() * 3 / 4 + 3, '\0');
    size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first foreign character without failing.
    // Comparing it with the end of the text is what rejects input such as "QQ==", where decoding
    // stops at the first '='.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" fails here, while "%41" passes and gives
            // 4 * 16 + 1 = 65, the letter A.
            if (i + 2 >= text.size()) return std::nullopt;
            int high = HexValue(text[i + 1]);
            int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string PercentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up shift to an index of 8 to 15 and not to a negative one.
    // The byte 0xC3 becomes %C3.
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Splits at '&' and '=' before decoding, so an escaped %26 or %3D stays part of its value. A name
// without '=' gets an empty value, empty pairs are skipped, and of duplicate names the first one
// wins.
std::optional<std::map<std::string, std::string>> ParseFormBody(std::string_view body) {
    std::map<std::string, std::string> fields;
    size_t start = 0;
    // The last pair sets start to size + 1, which ends the loop.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            auto name = PercentDecode(pair.substr(0, eq), true);
            auto value = PercentDecode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1), true);
            if (!name || !value) return std::nullopt;
            fields.emplace(std::move(*name), std::move(*value));
        }
        start = end + 1;
    }
    return fields;
}

std::string RandomBytes(std::size_t count) {
    EnsureSodium();
    std::string out(count, '\0');
    randombytes_buf(out.data(), out.size());
    return out;
}

std::string RandomAlphanumeric(std::size_t length) {
    EnsureSodium();
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    out.reserve(length);
    // randombytes_uniform draws without the bias of a plain modulo; the 62 must match the length
    // of the alphabet.
    for (size_t i = 0; i < length; ++i) out.push_back(alphabet[randombytes_uniform(62)]);
    return out;
}

std::string RandomUuid() {
    std::string bytes = RandomBytes(16);
    // Sets the version and variant bits of a version 4 UUID: 0xC7 becomes 0x47 in byte 6 and 0x87
    // in byte 8. The other 122 bits stay random.
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
    std::string hex = ToHex(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

std::string ToHex(std::string_view bytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

} // namespace backend::encoding
