#pragma once
// The forms of the push service's texts, as the hosted service writes them:
//   registration token  152 characters: 22 of the installation part, ":",
//                       "APA91b" and 123 more, all letters, digits, '-', '_'
//   message id          "0:" + 16 decimal digits of the send time in
//                       microseconds + "%" + 16 lower-case hexadecimal digits
//   server key          "AAAA" + 7 characters + ":" + "APA91b" + 134 more,
//                       the same alphabet
// Randomness comes from the system's generator (libsodium).

#include <cstdint>
#include <string>
#include <string_view>

namespace backend::push {

inline constexpr std::size_t kTokenLength = 152;

std::string MakeRegistrationToken();
// The length, the alphabet and exactly one ':' (anything else is an
// "InvalidRegistration"; a well-formed token nobody holds is "NotRegistered").
bool IsWellFormedToken(std::string_view token);

std::string MakeMessageId(std::int64_t nowMicros);
bool IsWellFormedMessageId(std::string_view id);

std::string MakeServerKey();

// A random 63-bit number (the multicast id of a send reply).
std::int64_t RandomId();

} // namespace backend::push
