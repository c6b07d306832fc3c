/*
 * Turns encoded picture bytes into shared RGBA textures through stb_image, and builds one-colour
 * textures without decoding. LoadPictureFile reads a whole file and hands its bytes to
 * DecodePicture, so both report a bad picture by an error in the log and a null pointer. The
 * format functions look at leading bytes and do not decode. The stb_image implementation is
 * compiled into this source file, so no other one in the same program may define
 * STB_IMAGE_IMPLEMENTATION.
 */
#include "engine/assets/Texture.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/log/Debug.h"

#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace engine {

std::shared_ptr<Texture> DecodePicture(const std::vector<std::uint8_t>& bytes, std::string name) {
    if (bytes.empty()) {
        Debug::LogError("Picture " + name + " could not be decoded: no data");
        return nullptr;
    }
    // stb_image takes the length as an int, and a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        Debug::LogError("Picture " + name + " could not be decoded: too large");
        return nullptr;
    }
    int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // Check the size before decoding, so a hostile header cannot ask for gigabytes.
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
        Debug::LogError("Picture " + name + " could not be decoded: " + stbi_failure_reason());
        return nullptr;
    }
    // With both sides at most 8192, the pixels take at most 8192 * 8192 * 4 = 268435456 bytes.
    if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide) {
        Debug::LogError("Picture " + name + " could not be decoded: " + std::to_string(width) + "x" + std::to_string(height) +
                        " is larger than allowed");
        return nullptr;
    }
    // The final 4 asks for RGBA whatever the file holds, while channels still receives the file's
    // own count. The buffer size therefore has to be worked out with 4, not with channels.
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
    if (!pixels) {
        Debug::LogError("Picture " + name + " could not be decoded: " + stbi_failure_reason());
        return nullptr;
    }
    auto texture = std::make_shared<Texture>();
    texture->Width = width;
    texture->Height = height;
    // The pixels are copied because the buffer belongs to stb_image and has to go back through
    // stbi_image_free.
    texture->Rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    texture->Name = std::move(name);
    stbi_image_free(pixels);
    return texture;
}

PictureFormat PictureFormatOf(const std::vector<std::uint8_t>& bytes) {
    static const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested first so that short or empty input is never read past its end; it falls
    // through to Unknown.
    if (bytes.size() >= sizeof png && std::memcmp(bytes.data(), png, sizeof png) == 0) return PictureFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return PictureFormat::Jpeg;
    return PictureFormat::Unknown;
}

const char* ContentTypeOf(PictureFormat format) {
    switch (format) {
    case PictureFormat::Jpeg: return "image/jpeg";
    case PictureFormat::Png: return "image/png";
    case PictureFormat::Unknown: break;
    }
    return "application/octet-stream";
}

std::shared_ptr<Texture> LoadPictureFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Debug::LogError("Picture file not found: " + path);
        return nullptr;
    }
    // The extra parentheses keep this from being parsed as a function declaration. Stream buffer
    // iterators also keep whitespace bytes, which formatted reading would skip.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Only the last extension is dropped: "pics/shirt.red.png" is named "shirt.red".
    return DecodePicture(bytes, std::filesystem::path(path).stem().string());
}

std::shared_ptr<Texture> SolidTexture(int width, int height, std::uint32_t rgba, std::string name) {
    auto texture = std::make_shared<Texture>();
    texture->Width = width;
    texture->Height = height;
    texture->Name = std::move(name);
    texture->Rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // The colour is packed with red in the highest byte and alpha in the lowest, so 0xB4B4B4FF
    // becomes the bytes 180, 180, 180, 255.
    for (std::size_t i = 0; i < texture->Rgba.size(); i += 4) {
        texture->Rgba[i] = static_cast<std::uint8_t>(rgba >> 24);
        texture->Rgba[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
        texture->Rgba[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
        texture->Rgba[i + 3] = static_cast<std::uint8_t>(rgba);
    }
    return texture;
}

std::shared_ptr<Texture> PlaceholderTexture() {
    // Built at the first call and then shared by all callers, so changing its pixels would change
    // every picture that shows it.
    static const std::shared_ptr<Texture> placeholder = SolidTexture(8, 8, 0xB4B4B4FF, "placeholder");
    return placeholder;
}

} // namespace engine
