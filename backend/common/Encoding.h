#pragma once
// Text encodings and random texts the services share: Base64 (standard and
// URL-safe, unpadded), percent-encoding of URL parts and form bodies, and
// random ids drawn from libsodium's generator.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace backend::encoding {

std::string Base64(std::string_view bytes);                     // standard alphabet, padded
std::string Base64Url(std::string_view bytes);                  // URL-safe alphabet, no padding
std::optional<std::string> FromBase64Url(std::string_view text); // nothing when not Base64url

// %XX escapes decoded; '+' becomes a space only when plusIsSpace (form bodies).
// Nothing when an escape is malformed.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace = false);
// Everything but unreserved characters (A-Z a-z 0-9 - . _ ~) escaped, '/' too.
std::string PercentEncode(std::string_view text);

// An application/x-www-form-urlencoded body; nothing when an escape is malformed.
std::optional<std::map<std::string, std::string>> ParseFormBody(std::string_view body);

std::string RandomBytes(std::size_t count);
std::string RandomAlphanumeric(std::size_t length); // [A-Za-z0-9]
std::string RandomUuid();                           // version 4, lower-case hex
std::string ToHex(std::string_view bytes);

} // namespace backend::encoding
