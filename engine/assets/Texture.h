#pragma once
// Pictures: a decoded picture is RGBA pixels, 4 bytes per pixel, rows top to bottom.
// Headless runs keep the pixels so that sizes and aspect ratios are known;
// the window's renderer uploads a texture the first time it draws it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Texture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba;
    std::string Name;

    // Width divided by height; 1 for an empty texture.
    float AspectRatio() const { return Height > 0 ? static_cast<float>(Width) / static_cast<float>(Height) : 1.0f; }
};

// A picture shown by an image: the texture and its name (the texture's Name).
using Sprite = std::shared_ptr<Texture>;

// --- decoding (PNG, JPEG, BMP, GIF, TGA, ... through stb_image) ---

// Pictures larger than this on either side are refused rather than decoded.
inline constexpr int MaxPictureSide = 8192;

// The decoded picture, or nothing (with an error in the log) when the bytes
// are not a picture this decoder knows or the picture is too large.
std::shared_ptr<Texture> DecodePicture(const std::vector<std::uint8_t>& bytes, std::string name);
// Reads and decodes a picture file; nothing (logged) when it is missing or not a picture.
// The texture is named after the file name without its folder and extension.
std::shared_ptr<Texture> LoadPictureFile(const std::string& path);
// The kind of picture the bytes say they are, by their signature alone (a
// file cut short still says it); DecodePicture tells whether they decode.
enum class PictureFormat { Unknown, Jpeg, Png };
PictureFormat PictureFormatOf(const std::vector<std::uint8_t>& bytes);
// "image/jpeg", "image/png"; "application/octet-stream" for Unknown.
const char* ContentTypeOf(PictureFormat format);
// A neutral grey 8x8 picture for pictures that are missing; the same object every call.
std::shared_ptr<Texture> PlaceholderTexture();
// A texture of one colour (tests, plain panels).
std::shared_ptr<Texture> SolidTexture(int width, int height, std::uint32_t rgba, std::string name);

} // namespace engine
