#pragma once
// A rendered frame in memory and its PNG file.

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// RGBA, 4 bytes per pixel, rows top to bottom.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    std::uint32_t At(int x, int y) const; // 0xRRGGBBAA
};

// Writes the frame as a PNG; false and a reason when the file cannot be written.
bool WritePng(const Pixels& pixels, const std::string& path, std::string* error);

} // namespace render
