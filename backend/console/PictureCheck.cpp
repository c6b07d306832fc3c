#include "backend/console/PictureCheck.h"

#include <cstdlib>

#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace backend::console {

namespace {

bool StartsWith(const std::string& bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::string_view(bytes).substr(0, prefix.size()) == prefix;
}

} // namespace

PictureVerdict CheckPicture(const std::string& bytes) {
    PictureVerdict verdict;
    if (bytes.empty()) return {"", "the picture is empty"};
    if (bytes.size() > kMaxPictureBytes)
        return {"", "a picture holds at most " + std::to_string(kMaxPictureBytes >> 20) + " MB"};
    std::string type;
    if (StartsWith(bytes, "\xFF\xD8\xFF")) type = "image/jpeg";
    else if (StartsWith(bytes, "\x89PNG\r\n\x1A\n")) type = "image/png";
    else return {"", "not a JPEG or PNG picture"};

    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // The size first, so that a hostile header cannot ask for gigabytes.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return {"", "the picture cannot be read"};
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        return {"", "a picture is at most " + std::to_string(kMaxPictureSide) + " pixels on each side"};
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 0);
    if (!pixels) return {"", "the picture cannot be read"};
    stbi_image_free(pixels);
    verdict.contentType = type;
    verdict.width = width;
    verdict.height = height;
    return verdict;
}

} // namespace backend::console
