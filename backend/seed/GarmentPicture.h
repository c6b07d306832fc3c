#pragma once
// Pictures for the demo catalogue, drawn at seed time: a garment's outline
// filled in its colour (with a simple fabric pattern) on a light background,
// encoded as a small JPEG.

#include <cstdint>
#include <string>

namespace backend::seed {

enum class GarmentShape { TShirt, Shirt, Jacket, Dress, Skirt, Trousers, Shorts };
enum class FabricPattern { Plain, Checks, Stripes, Dots };

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

constexpr int kPictureSize = 256;

// JPEG bytes of a kPictureSize x kPictureSize picture.
std::string DrawGarmentJpeg(GarmentShape shape, Rgb colour, FabricPattern pattern);

} // namespace backend::seed
