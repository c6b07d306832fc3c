/*
 * Checks how a font file is chosen: the wanted file, then other given files, then a search through
 * folders, and an empty name if all of that fails. The fixture makes small files in a temporary
 * folder and attaches a log sink, so a test can check both the path returned and the error logged
 * on the way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log/Debug.h"
#include "render/Theme.h"
#include "tests/support/TempDir.h"

namespace render {
namespace {

class FontLookup : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(_dir / "sub");
        _log = std::make_shared<engine::MemoryLogSink>();
        engine::Debug::AddSink(_log);
    }
    void TearDown() override {
        // The sink is registered globally, so it has to come off again or the log of later tests
        // would still go to it.
        engine::Debug::RemoveSink(_log);
    }
    std::string Make(const std::string& name) {
        auto path = _dir / name;
        // The content is no real font, so the lookup is judged by name and readability alone.
        std::ofstream(path) << "font bytes";
        return path.string();
    }
    bool Logged(const std::string& part) const {
        for (const auto& line : _log->Lines())
            if (line.Level == engine::LogLevel::Error && line.Text.find(part) != std::string::npos) return true;
        return false;
    }
    testsupport::TempDir _temp{"render_fonts"};
    // Refers to the path inside _temp, so _temp has to be declared, and thereby constructed,
    // before it.
    const std::filesystem::path& _dir = _temp.Path();
    std::shared_ptr<engine::MemoryLogSink> _log;
};

TEST_F(FontLookup, TheWantedFileWhenItCanBeRead) {
    std::string wanted = Make("Wanted-Regular.ttf");
    EXPECT_EQ(ResolveFontFile(wanted, {Make("Other.ttf")}, {_dir.string()}), wanted);
    // A silent log shows that the wanted file was taken directly and not by way of a fallback.
    EXPECT_TRUE(_log->Lines().empty());
}

TEST_F(FontLookup, FallsBackToAnotherGivenFileThenToTheFirstFontFound) {
    std::string missing = (_dir / "Missing.ttf").string();
    std::string other = Make("Other-Bold.ttf");
    EXPECT_EQ(ResolveFontFile(missing, {(_dir / "AlsoMissing.ttf").string(), other}, {}), other);
    EXPECT_TRUE(Logged("Missing.ttf")) << "the fallback is logged";

    Make("sub/Zeta-Bold.ttf");
    Make("sub/Alpha-Italic.otf");
    std::string regular = Make("sub/Beta-Regular.ttf");
    Make("sub/readme.txt");
    // The first folder does not exist and must be skipped. In the second, "Alpha-Italic.otf" comes
    // first by name, yet the regular face is taken; the text file is no candidate.
    EXPECT_EQ(ResolveFontFile(missing, {}, {(_dir / "nowhere").string(), (_dir / "sub").string()}), regular)
        << "a regular face is preferred over the first name";
}

TEST_F(FontLookup, NothingAtAllIsAnEmptyNameAndAnError) {
    // The folder exists but holds no files here, so the search itself runs and comes back with
    // nothing.
    EXPECT_EQ(ResolveFontFile((_dir / "Missing.ttf").string(), {}, {(_dir / "sub").string()}), "");
    EXPECT_TRUE(Logged("No font file found"));
}

TEST(RenderTheme, UnsetFontsAreTheFilesTheEngineMeasuresWith) {
    Theme theme;
    FontFiles files = ResolveFonts(theme);
    // On this system the Noto Sans files exist, so nothing falls back.
    EXPECT_NE(files.regular.find("NotoSans-Regular"), std::string::npos);
    EXPECT_NE(files.bold.find("NotoSans-Bold"), std::string::npos);
}

} // namespace
} // namespace render
