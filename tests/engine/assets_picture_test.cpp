/*
 * Pictures are encoded to PNG in memory, damaged or altered where a case needs it, and handed to
 * the engine's decoder. Good ones must come back with the same pixels, and refused ones must give
 * nothing and leave an error in the log. The fixture listens to the engine's log for the length of
 * one test, so both halves of a refusal can be checked. Format detection is tested on bare
 * signatures without decoding.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/assets/Texture.h"
#include "engine/log/Debug.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

using namespace engine;

namespace {

// The encoder passes its output to the callback in pieces, which are appended to the vector given
// as context. rgba must hold width * height * 4 bytes, since rows are read width * 4 bytes apart
// with no padding.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

class Pictures : public ::testing::Test {
protected:
    // The member initialiser of log runs before this body, so the sink exists when it is added.
    // The destructor removes it again so that sinks do not pile up from test to test.
    Pictures() { Debug::AddSink(log); }
    ~Pictures() override { Debug::RemoveSink(log); }
    // Lines below or above the error level do not count, so a warning with the same text would
    // fail the test.
    bool Logged(std::string_view part) const {
        for (auto& line : log->Lines())
            if (line.Level == LogLevel::Error && line.Text.find(part) != std::string::npos) return true;
        return false;
    }
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
};

} // namespace

TEST_F(Pictures, PngDecodesToRgbaPixelsWithItsSize) {
    // 3x2: red, green, blue / transparent, white, half-grey.
    std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128, 128};
    auto texture = DecodePicture(EncodePng(3, 2, pixels), "flag");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width, 3);
    EXPECT_EQ(texture->Height, 2);
    EXPECT_EQ(texture->Name, "flag");
    EXPECT_EQ(texture->Rgba, pixels);
    EXPECT_FLOAT_EQ(texture->AspectRatio(), 1.5f);
}

TEST_F(Pictures, BadBytesGiveNothingAndAnError) {
    EXPECT_FALSE(DecodePicture({}, "empty"));
    EXPECT_TRUE(Logged("empty"));
    EXPECT_FALSE(DecodePicture({'<', 'h', 't', 'm', 'l', '>'}, "page"));
    EXPECT_TRUE(Logged("page"));
    auto png = EncodePng(2, 2, std::vector<std::uint8_t>(16, 200));
    // The first half still starts with a whole PNG signature, so recognising the format is not
    // enough to refuse it.
    png.resize(png.size() / 2);
    EXPECT_FALSE(DecodePicture(png, "truncated"));
    EXPECT_TRUE(Logged("truncated"));
}

TEST_F(Pictures, OversizedPictureIsRefusedBeforeDecoding) {
    auto png = EncodePng(1, 1, {1, 2, 3, 4});
    // The IHDR width and height sit at bytes 16..23; claim 9000 x 9000.
    png[16] = 0, png[17] = 0, png[18] = 0x23, png[19] = 0x28;
    // The four bytes are big-endian: 0x23 * 256 + 0x28 = 35 * 256 + 40 = 9000. The data behind the
    // header is still one pixel, so the message about size can only come from the header's claim.
    png[20] = 0, png[21] = 0, png[22] = 0x23, png[23] = 0x28;
    EXPECT_FALSE(DecodePicture(png, "huge"));
    EXPECT_TRUE(Logged("larger than allowed"));
}

TEST_F(Pictures, FilesAreNamedAfterTheirStemAndMissingOnesAreLogged) {
    // The process id keeps test runs going on at the same time from writing to one file.
    auto path = std::filesystem::temp_directory_path() / ("widgets_picture_" + std::to_string(::getpid()) + ".png");
    auto png = EncodePng(4, 1, std::vector<std::uint8_t>(16, 9));
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before it is loaded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    auto texture = LoadPictureFile(path.string());
    // Removed before the assertion, which would leave the test early and the file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Name, path.stem().string());
    EXPECT_EQ(texture->Width, 4);
    EXPECT_FALSE(LoadPictureFile("/nonexistent/picture.png"));
    EXPECT_TRUE(Logged("/nonexistent/picture.png"));
    ASSERT_TRUE(PlaceholderTexture());
    // Both calls must give the same pointer: the placeholder is shared, not made anew for each
    // caller.
    EXPECT_EQ(PlaceholderTexture(), PlaceholderTexture());
    EXPECT_GT(PlaceholderTexture()->Width, 0);
}

TEST_F(Pictures, TheFormatComesFromTheSignatureNotTheName) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        PictureFormat format;
    };
    // A signature counts only when complete: two bytes are too few for a JPEG and seven of eight
    // too few for a PNG. The GIF has a full signature, but of a format that is not among the known
    // ones.
    const Case cases[] = {
        {"a PNG", EncodePng(1, 1, {1, 2, 3, 4}), PictureFormat::Png},
        {"a JPEG start", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, PictureFormat::Jpeg},
        {"two bytes of a JPEG", {0xFF, 0xD8}, PictureFormat::Unknown},
        {"a PNG signature one byte short", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}, PictureFormat::Unknown},
        {"a GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, PictureFormat::Unknown},
        {"nothing", {}, PictureFormat::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(PictureFormatOf(c.bytes), c.format) << c.name;
    EXPECT_STREQ(ContentTypeOf(PictureFormat::Jpeg), "image/jpeg");
    EXPECT_STREQ(ContentTypeOf(PictureFormat::Png), "image/png");
    EXPECT_STREQ(ContentTypeOf(PictureFormat::Unknown), "application/octet-stream");
}
