// Drives the real dunmarel program headless through its automation driver.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Texture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

// Gives each test a temporary folder and helpers to run the program in it. Run passes no backend
// or settings unless the test adds them through extra.
class E2EStartup : public ::testing::Test {
protected:
    testsupport::TempDir temp{"dunmarel-e2e"};
    // Refers to the path held by temp, so it must stay declared after it.
    const std::filesystem::path& dir = temp.Path();

    // Returns the full path as text, ready for --config and for searching in error messages. The
    // temporary stream has closed the file by then.
    std::string Write(const std::string& name, const std::string& text) {
        auto path = dir / name;
        std::ofstream(path) << text;
        return path.string();
    }
    testsupport::ProgramResult Run(const std::string& script, const std::string& extra = "") {
        return testsupport::RunHeadless(dir, script, extra);
    }
    // Returns the raw text instead of parsed JSON, because the tests damage it in ways a JSON
    // writer could not produce.
    std::string Settings() {
        std::ifstream in(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

} // namespace

TEST_F(E2EStartup, StartUpRunsTheLoadingPassAndEndsOnTheSignInScreen) {
    // The first two lines run straight after the start, before loading is over, and so catch the
    // loading screen while it is still up.
    auto r = Run("expect //LoadingPanel visible\n"
                 "expect Panel Parent/LoginPanel hidden\n"
                 "# the fade cover blocks the screen while it fades\n"
                 "waitfor //LoginPanel visible 20\n"
                 "expect //LoadingPanel hidden\n"
                 "waitfor //FaderPanel hidden\n"
                 "expect Panel Parent/LoginPanel/Title/Text text=Dunmarel\n"
                 "log\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[Singleton] Using instance already created: GuiManager"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("[AdsManager] Init Status: "), std::string::npos) << r.output;
    // "ok" and its newline are three characters; nothing may be printed after them.
    EXPECT_EQ(r.output.substr(r.output.size() - 3), "ok\n");
}

// Each case is a short script with one failing line. The message must give the line number, the
// command as written and the state found.
TEST_F(E2EStartup, FailedLinesNameTheLineTheCommandAndWhatWasFound) {
    struct Case {
        std::string script;
        std::string expected;
    } cases[] = {
        {"wait 0.1\nexpect Panel Parent/Nowhere visible\n", "FAILED line 2: expect Panel Parent/Nowhere visible: names no object: Panel Parent/Nowhere"},
        {"click //LoginPanel\n", "FAILED line 1: click //LoginPanel: is hidden"},
        {"waitfor //LoginPanel visible 0.2\n", "FAILED line 1: waitfor //LoginPanel visible 0.2: is hidden after 0.2 s"},
        {"# the loading screen is covered by the fade at first\nclick //LoadingPanel\n", "FAILED line 2: click //LoadingPanel: is covered by Panel Parent/FaderPanel"},
        {"jump\n", "FAILED line 1: jump: unknown command \"jump\""},
    };
    for (auto& c : cases) {
        auto r = Run(c.script);
        // Status 1 stands for a failed script, as opposed to 2 for settings that could not be
        // used.
        EXPECT_EQ(r.status, 1) << c.script << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.script << "\n" << r.output;
    }
}

TEST_F(E2EStartup, ABrokenSettingsFileStopsTheStartWithFileLineAndKey) {
    std::string settings = Settings();
    // A missing value after "Active".
    std::string broken = settings;
    // The first match is enough. The assertion after it matters because replace throws when given
    // npos.
    auto at = broken.find("\"Active\": true");
    ASSERT_NE(at, std::string::npos);
    // The 14 characters are "Active" with its quotes (8), the colon, the space and true (4).
    broken.replace(at, 14, "\"Active\": ,");
    std::string path = Write("broken.json", broken);
    // The script is a bare quit, so a program that wrongly accepted the settings would end at once
    // with another status.
    auto r = Run("quit\n", "--config " + path);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(path + ":"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("key \"Active\""), std::string::npos) << r.output;

    // A panel that no template makes.
    std::string unknown = settings;
    at = unknown.find("\"SplashScreenPanel\",");
    ASSERT_NE(at, std::string::npos);
    // The 20 characters are the 17 of the name, two quotes and the comma. The result is still
    // valid JSON, so the error has to come from the check of panel names.
    unknown.replace(at, 20, "\"NoSuchPanel\",");
    path = Write("unknown.json", unknown);
    r = Run("quit\n", "--config " + path);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("key \"NoSuchPanel\": names no panel template"), std::string::npos) << r.output;
}

TEST_F(E2EStartup, ShotsOfTheLoadingAndSignInScreensHaveTheWindowsSizeAndContent) {
    std::string loading = (dir / "loading.png").string(), signIn = (dir / "sign-in.png").string();
    // The second picture waits for the fade cover to go, or it would show the cover and not the
    // sign-in screen.
    auto r = Run("wait 0.3\nshot " + loading + "\nwaitfor //LoginPanel visible 20\nwaitfor //FaderPanel hidden\nshot " + signIn + "\n");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const auto& path : {loading, signIn}) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        auto picture = engine::DecodePicture(bytes, path);
        ASSERT_NE(picture, nullptr) << path;
        EXPECT_EQ(picture->Width, 390);
        EXPECT_EQ(picture->Height, 844);
        bool flat = true;
        // Compares each four-byte pixel with the first one and stops at the first difference, so
        // one differing pixel is enough to pass.
        for (std::size_t i = 4; i < picture->Rgba.size() && flat; i += 4)
            flat = std::equal(picture->Rgba.begin(), picture->Rgba.begin() + 4, picture->Rgba.begin() + static_cast<std::ptrdiff_t>(i));
        EXPECT_FALSE(flat) << path << " is one flat colour";
    }
}
