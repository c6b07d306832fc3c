/*
 * Reads single pixels of a frame and writes the whole frame as a PNG through stb_image_write,
 * compiled into this translation unit as static functions.
 */
#include "render/Pixels.h"

#include <cerrno>
#include <cstring>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace render {

// The caller keeps x and y inside the frame. Red is widened to 32 unsigned bits before the shift,
// since 255 << 24 would not fit an int.
std::uint32_t Pixels::At(int x, int y) const {
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return (std::uint32_t{rgba[i]} << 24) | (std::uint32_t{rgba[i + 1]} << 16) | (std::uint32_t{rgba[i + 2]} << 8) | rgba[i + 3];
}

bool WritePng(const Pixels& pixels, const std::string& path, std::string* error) {
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.rgba.size() != static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 4) {
        if (error) *error = "nothing was rendered";
        return false;
    }
    // Cleared so that the message below carries a system reason only if this write set one.
    errno = 0;
    if (!stbi_write_png(path.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(), pixels.width * 4)) {
        if (error) *error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    return true;
}

} // namespace render
