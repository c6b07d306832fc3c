/*
 * Checks a store of text values backed by a JSON file: what is set in one store object must be
 * found by another opened on the same path. The tests write damaged files, block the path or
 * change the data directory, then compare the values, the file on disk and the logged errors. The
 * fixture points the data directory at a temporary folder and collects the log.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/log/Debug.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/files/SettingsStore.h"
#include "tests/support/TempDir.h"

using platform::Files;
using platform::Paths;
using platform::SettingsStore;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the private folder is asked for below, because that path depends on the
        // data directory.
        Paths::SetDataDirectory(_dir);
        _log = std::make_shared<engine::MemoryLogSink>();
        engine::Debug::AddSink(_log);
        _file = Paths::Join(Paths::PrivateDataFolder(), "settings.json");
    }
    void TearDown() override {
        engine::Debug::RemoveSink(_log);
        Paths::SetDataDirectory({});
    }
    bool LoggedError(std::string_view text) const {
        for (auto& line : _log->Lines())
            if (line.Level == engine::LogLevel::Error && line.Text.find(text) != std::string::npos) return true;
        return false;
    }
    // Declared before _dir, whose initialiser reads its path; members are built in the order they
    // are declared.
    testsupport::TempDir _temp{"dunmarel-settings"};
    std::string _dir = _temp.Path().string(), _file;
    std::shared_ptr<engine::MemoryLogSink> _log;
};

TEST_F(SettingsStoreTest, ValuesLastAcrossStartsInAnOwnerOnlyJsonFile) {
    {
        SettingsStore store(_file);
        EXPECT_EQ(store.GetString("Current Path"), "");
        // GetString gives an empty text for a missing key, so HasKey is needed to tell missing
        // from empty.
        EXPECT_FALSE(store.HasKey("Current Path"));
        EXPECT_TRUE(store.SetString("Current Path", "/home/shopper/Pictures").Ok());
        EXPECT_TRUE(store.SetString("Other", "x").Ok());
        EXPECT_TRUE(store.DeleteKey("Other").Ok());
    }
    SettingsStore reopened(_file);
    EXPECT_EQ(reopened.Get("Current Path").value_or("?"), "/home/shopper/Pictures");
    EXPECT_FALSE(reopened.HasKey("Other"));
    EXPECT_EQ(reopened.GetString("Missing", "fallback"), "fallback");

    auto json = nlohmann::json::parse(Files::ReadFile(_file).Text());
    // Comparing the whole document also shows that the deleted key left nothing behind.
    EXPECT_EQ(json, nlohmann::json({{"Current Path", "/home/shopper/Pictures"}}));
    struct stat info {};
    ::stat(_file.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // An empty value is a value.
    reopened.SetString("Current Path", "");
    EXPECT_TRUE(SettingsStore(_file).HasKey("Current Path"));
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    // Three ways to be unreadable: JSON that breaks off, valid JSON that is not an object, and an
    // empty file.
    for (std::string bad : {"{\"Current Path\": \"/a\"", "[1,2]", ""}) {
        SCOPED_TRACE(bad);
        // Removes the copy set aside in the round before, so that the check below can only find
        // this round's.
        std::filesystem::remove(_file + ".unreadable");
        ASSERT_TRUE(Files::WriteFile(_file, bad).Ok());
        SettingsStore store(_file);
        EXPECT_FALSE(store.HasKey("Current Path"));
        EXPECT_TRUE(LoggedError(_file + " is not a settings file; it was moved to " + _file + ".unreadable"));
        // The damaged content must be kept byte for byte, so that a user can still recover it.
        EXPECT_EQ(Files::ReadFile(_file + ".unreadable").Text(), bad);
        EXPECT_TRUE(store.SetString("Current Path", "/b").Ok());
        EXPECT_EQ(SettingsStore(_file).GetString("Current Path"), "/b");
        // Without this, the error logged in one round would satisfy the check in the next.
        _log->Clear();
    }
    // Values that are not texts are skipped, the rest is read.
    ASSERT_TRUE(Files::WriteFile(_file, std::string_view("{\"n\": 3, \"Current Path\": \"/c\"}")).Ok());
    SettingsStore mixed(_file);
    EXPECT_FALSE(mixed.HasKey("n"));
    EXPECT_EQ(mixed.GetString("Current Path"), "/c");
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheValueForTheRunAndSaysWhyByCode) {
    // The store's file lies below a file, so it can be neither read nor written.
    ASSERT_TRUE(Files::WriteFile(_dir + "/plain", std::string_view("x")).Ok());
    SettingsStore store(_dir + "/plain/settings.json");
    auto status = store.SetString("Current Path", "/a");
    // The write fails because "plain" is a file where a folder is needed. The status says so, but
    // the value stays in memory and GetString still returns it.
    EXPECT_EQ(status.Code, engine::StatusCode::WrongKind) << status.Message;
    EXPECT_EQ(store.GetString("Current Path"), "/a");
    EXPECT_TRUE(LoggedError(_dir + "/plain/settings.json"));
}

TEST_F(SettingsStoreTest, AnUnreadableFileThatCannotBeMovedStaysAndIsSaidToStay) {
    // A folder holds the place the file would be moved to.
    ASSERT_TRUE(Files::CreateDirectories(_file + ".unreadable").Ok());
    ASSERT_TRUE(Files::WriteFile(_file + ".unreadable/kept", std::string_view("x")).Ok());
    ASSERT_TRUE(Files::WriteFile(_file, std::string_view("[1]")).Ok());
    SettingsStore store(_file);
    EXPECT_FALSE(store.HasKey("Current Path"));
    EXPECT_TRUE(LoggedError(_file + " is not a settings file and stays where it is")) << "no such log line";
    EXPECT_FALSE(LoggedError("it was moved to"));
    // Opening the store must leave the file untouched when the move fails, or its content would be
    // lost.
    EXPECT_EQ(Files::ReadFile(_file).Text(), "[1]");
}

TEST_F(SettingsStoreTest, DefaultStoreFollowsTheDataDirectory) {
    SettingsStore::Default().SetString("Current Path", "/first");
    EXPECT_EQ(SettingsStore::Default().FilePath(), _file);
    EXPECT_EQ(SettingsStore(_file).GetString("Current Path"), "/first");
    // Changing the directory is enough: the next call to Default works with the file under the new
    // one, where the key was never set.
    Paths::SetDataDirectory(_dir + "/other");
    EXPECT_FALSE(SettingsStore::Default().HasKey("Current Path"));
    EXPECT_EQ(SettingsStore::Default().FilePath(), _dir + "/other/private/settings.json");
}

} // namespace
