#pragma once
// JPEG encoding of pictures the backend draws itself (the demo catalogue,
// provider avatars, the house banner).

#include <cstdint>
#include <span>
#include <string>

namespace backend::jpeg {

// rgb: width * height pixels of three bytes, rows from the top. Throws
// std::runtime_error when the picture cannot be encoded.
std::string Encode(int width, int height, std::span<const std::uint8_t> rgb, int quality = 85);

} // namespace backend::jpeg
