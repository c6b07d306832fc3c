/*
 * Encodes raw RGB pixels as a JPEG held in a string, without a temporary file. Encode checks the
 * buffer's size, then stb hands its output to AppendBytes, which gathers it.
 */
#include "backend/common/Jpeg.h"

#include <stdexcept>

// Only this file writes JPEGs; static keeps stb's symbols out of the link.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace backend::jpeg {
namespace {

// context is Encode's output string. The JPEG arrives in several pieces, so each one is appended.
void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

} // namespace

std::string Encode(int width, int height, std::span<const std::uint8_t> rgb, int quality) {
    // stb is given no buffer length, so this check keeps it from reading past rgb. The product is
    // taken in size_t because int may be too small: 20000 x 40000 pixels need 2400000000 bytes.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        throw std::runtime_error("a picture to encode needs width * height * 3 bytes");
    std::string out;
    if (!stbi_write_jpg_to_func(AppendBytes, &out, width, height, 3, rgb.data(), quality))
        throw std::runtime_error("the picture could not be encoded");
    return out;
}

} // namespace backend::jpeg
