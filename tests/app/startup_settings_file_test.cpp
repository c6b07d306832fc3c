#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/Startup/AppSettings.h"
#include "tests/support/TempDir.h"

namespace {

// A settings file that cannot be read stops the start with its path, whether
// it is the file named or one it extends.
TEST(SettingsFile, OneThatCannotBeReadIsNamed) {
    testsupport::TempDir dir("dunmarel-settings-file");
    std::filesystem::create_directory(dir / "folder.json");
    std::ofstream(dir / "extends.json") << R"({"Extends": "missing.json"})";
    struct Case {
        std::string open, named;
    };
    for (auto& c : std::vector<Case>{{(dir / "missing.json").string(), (dir / "missing.json").string()},
                                     {(dir / "folder.json").string(), (dir / "folder.json").string()},
                                     {(dir / "extends.json").string(), (dir / "missing.json").string()}}) {
        try {
            AppSettings::Load(c.open);
            ADD_FAILURE() << c.open << " was read";
        } catch (const SettingsError& e) {
            EXPECT_EQ(std::string(e.what()), c.named + ": cannot be read") << c.open;
        }
    }
}

} // namespace
