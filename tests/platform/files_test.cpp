#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files/Files.h"
#include "platform/files/Paths.h"

using platform::FileAccess;
using platform::Files;
using platform::Paths;

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dunmarel-files-XXXXXX";
        _dir = ::mkdtemp(pattern);
        Paths::SetDataDirectory(_dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(_dir);
        Paths::SetDataDirectory({});
    }
    std::string In(std::string_view name) const { return Paths::Join(_dir, name); }
    std::string _dir;
};

TEST_F(FilesTest, DataDirectoryPrivateFolderAndStorageRoot) {
    EXPECT_EQ(Paths::DataDirectory(), _dir);
    EXPECT_EQ(Paths::ExternalStorageRoot(), _dir);
    // A folder made wider beforehand is narrowed to owner-only.
    ASSERT_EQ(::mkdir(In("private").c_str(), 0755), 0);
    EXPECT_EQ(Paths::PrivateDataFolder(), _dir + "/private");
    EXPECT_EQ(ModeOf(In("private")), 0700u);

    // A nested data directory that does not exist yet is made with its private folder.
    Paths::SetDataDirectory(_dir + "/a/b/");
    EXPECT_EQ(Paths::DataDirectory(), _dir + "/a/b");
    EXPECT_EQ(Paths::PrivateDataFolder(), _dir + "/a/b/private");
    EXPECT_EQ(ModeOf(_dir + "/a/b/private"), 0700u);

    // Relative directories are made absolute; the default follows HOME.
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(_dir);
    Paths::SetDataDirectory("rel/../data");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(Paths::DataDirectory(), _dir + "/data");
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/shopper", 1);
    Paths::SetDataDirectory({});
    EXPECT_EQ(Paths::DataDirectory(), "/home/shopper/.local/share/dunmarel");
    ::setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(FilesTest, JoinKeepsOneSeparator) {
    struct Case {
        std::string a, b, joined;
    };
    for (auto& c : std::vector<Case>{{"/x", "Storage", "/x/Storage"},
                                     {"/x/", "/Storage", "/x/Storage"},
                                     {"", "f", "f"},
                                     {"/x", "", "/x"},
                                     {"/", "f", "/f"}})
        EXPECT_EQ(Paths::Join(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST_F(FilesTest, WriteReadRoundTripAndReplaceWholeFile) {
    std::vector<std::uint8_t> bytes = {0, 1, 2, 255, 0, 10};
    ASSERT_TRUE(Files::WriteFile(In("f.bin"), bytes).Ok());
    auto read = Files::ReadFile(In("f.bin"));
    EXPECT_TRUE(read.Ok());
    EXPECT_TRUE(read.Exists);
    EXPECT_EQ(read.Bytes, bytes);

    // Replacing swaps in a new file: a reader of the old one still sees it whole.
    int oldFd = ::open(In("f.bin").c_str(), O_RDONLY);
    ASSERT_TRUE(Files::WriteFile(In("f.bin"), std::string_view("new")).Ok());
    char old[16] = {};
    EXPECT_EQ(::read(oldFd, old, sizeof old), 6);
    ::close(oldFd);
    EXPECT_EQ(Files::ReadFile(In("f.bin")).Text(), "new");
    // No temporary file is left behind.
    EXPECT_EQ(Files::ListFiles(_dir).Names, std::vector<std::string>{"f.bin"});

    ASSERT_TRUE(Files::WriteFile(In("empty"), std::string_view()).Ok());
    auto empty = Files::ReadFile(In("empty"));
    EXPECT_TRUE(empty.Exists);
    EXPECT_TRUE(empty.Bytes.empty());
}

TEST_F(FilesTest, OwnerOnlyFilesAre0600WhateverTheUmask) {
    mode_t previous = ::umask(0);
    ASSERT_TRUE(Files::WriteFile(In("secret"), std::string_view("token"), FileAccess::OwnerOnly).Ok());
    ASSERT_TRUE(Files::WriteFile(In("plain"), std::string_view("x")).Ok());
    ::umask(022);
    ASSERT_TRUE(Files::WriteFile(In("plain2"), std::string_view("x")).Ok());
    ::umask(previous);
    EXPECT_EQ(ModeOf(In("secret")), 0600u);
    EXPECT_EQ(ModeOf(In("plain")), 0666u);
    EXPECT_EQ(ModeOf(In("plain2")), 0644u);
}

TEST_F(FilesTest, FailuresAreValuesNamingThePath) {
    auto missing = Files::ReadFile(In("nothing"));
    EXPECT_TRUE(missing.Ok());
    EXPECT_FALSE(missing.Exists);

    ASSERT_TRUE(Files::CreateDirectories(In("folder")).Ok());
    auto folder = Files::ReadFile(In("folder"));
    EXPECT_FALSE(folder.Ok());
    EXPECT_NE(folder.Error.find(In("folder")), std::string::npos);

    auto noFolder = Files::WriteFile(In("no/such/file"), std::string_view("x"));
    EXPECT_FALSE(noFolder.Ok());
    EXPECT_NE(noFolder.Error.find(In("no/such/file")), std::string::npos);

    // Writing over a folder fails and leaves the folder and no temporary file.
    EXPECT_FALSE(Files::WriteFile(In("folder"), std::string_view("x")).Ok());
    EXPECT_TRUE(std::filesystem::is_directory(In("folder")));
    EXPECT_TRUE(Files::ListFiles(_dir).Names.empty());

    EXPECT_TRUE(Files::RemoveFile(In("nothing")).Ok());
    EXPECT_FALSE(Files::RemoveFile(In("folder")).Ok());
    EXPECT_FALSE(Files::ListFiles(In("nothing")).Ok());

    ASSERT_TRUE(Files::WriteFile(In("file"), std::string_view("x")).Ok());
    EXPECT_FALSE(Files::CreateDirectories(In("file/sub")).Ok());
    EXPECT_FALSE(Files::CreateDirectories(In("file")).Ok());
}

TEST_F(FilesTest, ListRemoveAndCreateDirectories) {
    ASSERT_TRUE(Files::CreateDirectories(In("Storage/deep/er")).Ok());
    EXPECT_TRUE(Files::CreateDirectories(In("Storage/deep/er")).Ok()); // already there
    for (auto name : {"b.brovane", "a.brovane", "c"}) ASSERT_TRUE(Files::WriteFile(In("Storage/") + name, std::string_view(name)).Ok());
    auto list = Files::ListFiles(In("Storage"));
    ASSERT_TRUE(list.Ok());
    EXPECT_EQ(list.Names, (std::vector<std::string>{"a.brovane", "b.brovane", "c"}));
    EXPECT_TRUE(Files::Exists(In("Storage/c")));
    EXPECT_FALSE(Files::Exists(In("Storage/deep")));
    ASSERT_TRUE(Files::RemoveFile(In("Storage/c")).Ok());
    EXPECT_FALSE(Files::Exists(In("Storage/c")));
    EXPECT_EQ(Files::ListFiles(In("Storage")).Names.size(), 2u);
}

} // namespace
