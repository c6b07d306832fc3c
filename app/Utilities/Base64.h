#pragma once
// Standard Base64 (alphabet A-Z a-z 0-9 + /), filled up with "=" to a
// multiple of four characters.

#include <cstdint>
#include <span>
#include <string>

namespace Dunmarel::Assets::Scripts::Utilities {

std::string ToBase64(std::span<const std::uint8_t> bytes);

} // namespace Dunmarel::Assets::Scripts::Utilities
