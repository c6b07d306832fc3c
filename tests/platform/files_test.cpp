/*
 * Runs the path and file functions against real folders and checks results, permission bits and
 * error codes. The fixture points the process-wide data directory at a temporary folder before
 * each test and clears it afterwards, so tests build their paths with In and do not touch the
 * user's data. Failures are expected as returned values. Tests that change the working directory,
 * HOME or the umask put them back, since these belong to the whole process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "tests/support/TempDir.h"

namespace engine {
// Lets the test library print a status code as a number in failure messages. It is found through
// the argument's namespace, so it has to stand in engine.
void PrintTo(StatusCode code, std::ostream* out) { *out << "code " << static_cast<int>(code); }
} // namespace engine

using engine::StatusCode;
using platform::FileAccess;
using platform::Files;
using platform::Paths;

namespace {

// Keeps the permission bits only; st_mode also holds the file type, which would break comparison
// with values such as 0600.
unsigned ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { Paths::SetDataDirectory(_dir); }
    // An empty directory brings back the default, which follows HOME.
    void TearDown() override { Paths::SetDataDirectory({}); }
    std::string In(std::string_view name) const { return Paths::Join(_dir, name); }
    // Must be declared before _dir, which is initialized from its path.
    testsupport::TempDir _temp{"dunmarel-files"};
    std::string _dir = _temp.Path().string();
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
    // The trailing slash given above is dropped, so joined paths do not get two separators.
    EXPECT_EQ(Paths::DataDirectory(), _dir + "/a/b");
    EXPECT_EQ(Paths::PrivateDataFolder(), _dir + "/a/b/private");
    EXPECT_EQ(ModeOf(_dir + "/a/b/private"), 0700u);

    // Relative directories are made absolute; the default follows HOME.
    auto cwd = std::filesystem::current_path();
    // The working directory is changed only around the call and restored before the check. The
    // expected result thus shows that the relative path is resolved when it is set, not when it is
    // read.
    std::filesystem::current_path(_dir);
    Paths::SetDataDirectory("rel/../data");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(Paths::DataDirectory(), _dir + "/data");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/shopper", 1);
    Paths::SetDataDirectory({});
    EXPECT_EQ(Paths::DataDirectory(), "/home/shopper/.local/share/dunmarel");
    ::setenv("HOME", oldHome.c_str(), 1);
}

// Covers a separator on neither side, on both sides, an empty part on either side, and the root,
// whose slash must not be doubled or lost.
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
    // Zero bytes in the middle and a 255 show that content is handled by length, not as text that
    // ends at the first zero.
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
    // Six bytes is the length of the old content. Had the file been rewritten in place, this
    // descriptor would read the three bytes of "new".
    EXPECT_EQ(::read(oldFd, old, sizeof old), 6);
    ::close(oldFd);
    EXPECT_EQ(Files::ReadFile(In("f.bin")).Text(), "new");
    // No temporary file is left behind.
    EXPECT_EQ(Files::ListFiles(_dir).Names, std::vector<std::string>{"f.bin"});

    ASSERT_TRUE(Files::WriteFile(In("empty"), std::string_view()).Ok());
    auto empty = Files::ReadFile(In("empty"));
    // Exists is what tells an empty file from a missing one, as both have no bytes.
    EXPECT_TRUE(empty.Exists);
    EXPECT_TRUE(empty.Bytes.empty());
}

TEST_F(FilesTest, OwnerOnlyFilesAre0600WhateverTheUmask) {
    // With a umask of 0 nothing is masked, so the modes asked for show directly: 0600 for the
    // owner-only file and 0666 for the plain one. Under 022 a plain file becomes 0644, as 0666
    // loses the write bits of group and others.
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

TEST_F(FilesTest, FailuresAreValuesWithACodeAndAMessageNamingThePath) {
    // A missing file is no failure when reading or removing: both report success, and the read
    // says so through Exists.
    auto missing = Files::ReadFile(In("nothing"));
    EXPECT_TRUE(missing.Ok());
    EXPECT_FALSE(missing.Exists);
    EXPECT_TRUE(Files::RemoveFile(In("nothing")).Ok());

    ASSERT_TRUE(Files::CreateDirectories(In("folder")).Ok());
    ASSERT_TRUE(Files::WriteFile(In("file"), std::string_view("x")).Ok());
    struct Case {
        const char* what;
        engine::Status status;
        StatusCode code;
        std::string path;
    };
    // The operations run while this table is built, in the order of its rows, so "folder" and
    // "file" must exist before it. Reads and listings carry their status inside a result, while
    // the other calls return it directly.
    for (auto& c : std::vector<Case>{
             {"read a folder", Files::ReadFile(In("folder")).Status, StatusCode::WrongKind, In("folder")},
             {"write into a missing folder", Files::WriteFile(In("no/such/file"), std::string_view("x")),
              StatusCode::NotFound, In("no/such/file")},
             {"write over a folder", Files::WriteFile(In("folder"), std::string_view("x")), StatusCode::WrongKind,
              In("folder")},
             {"remove a folder", Files::RemoveFile(In("folder")), StatusCode::WrongKind, In("folder")},
             {"list a missing folder", Files::ListFiles(In("nothing")).Status, StatusCode::NotFound, In("nothing")},
             {"folder below a file", Files::CreateDirectories(In("file/sub")), StatusCode::WrongKind, In("file/sub")},
             {"folder where a file is", Files::CreateDirectories(In("file")), StatusCode::WrongKind, In("file")},
         }) {
        EXPECT_EQ(c.status.Code, c.code) << c.what << ": " << c.status.Message;
        EXPECT_NE(c.status.Message.find(c.path), std::string::npos) << c.what << ": " << c.status.Message;
    }
    // The failed write over a folder left the folder and no temporary file.
    EXPECT_TRUE(std::filesystem::is_directory(In("folder")));
    // Only "file" is expected although "folder" is still there, because a listing leaves
    // directories out.
    EXPECT_EQ(Files::ListFiles(_dir).Names, std::vector<std::string>{"file"});
}

// A folder in which this process may not make files: one of mode 0500 or,
// for a process the modes do not bind (root), sysfs, which makes no files on
// request. Empty when neither refuses.
std::string FolderThatRefusesNewFiles(const std::string& scratch) {
    // Mode 0500 lets the owner list and enter the folder but not add to it.
    std::string locked = scratch + "/locked";
    ::mkdir(locked.c_str(), 0500);
    for (const std::string& folder : {locked, std::string("/sys")}) {
        std::string probe = folder + "/probe";
        int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        // Only EACCES counts as the refusal wanted here; after another error the next folder is
        // tried. O_EXCL makes sure that the probe removed below was created here.
        if (fd < 0 && errno == EACCES) return folder;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
        }
    }
    return {};
}

TEST_F(FilesTest, NotFoundAndPermissionDeniedDifferByCode) {
    std::string refusing = FolderThatRefusesNewFiles(_dir);
    // Skipped rather than failed, since without such a folder the permission case cannot be
    // produced.
    if (refusing.empty()) GTEST_SKIP() << "no folder here refuses new files to this process";
    auto denied = Files::WriteFile(refusing + "/f", std::string_view("x"));
    auto missing = Files::WriteFile(In("missing/f"), std::string_view("x"));
    EXPECT_EQ(denied.Code, StatusCode::PermissionDenied) << denied.Message;
    // Both writes fail to create a file, yet callers must be able to tell a missing parent folder
    // from a forbidden one.
    EXPECT_EQ(missing.Code, StatusCode::NotFound) << missing.Message;
    EXPECT_NE(denied.Message.find(refusing + "/f"), std::string::npos) << denied.Message;
}

TEST_F(FilesTest, ListRemoveAndCreateDirectories) {
    ASSERT_TRUE(Files::CreateDirectories(In("Storage/deep/er")).Ok());
    EXPECT_TRUE(Files::CreateDirectories(In("Storage/deep/er")).Ok()); // already there
    for (auto name : {"b.brovane", "a.brovane", "c"}) ASSERT_TRUE(Files::WriteFile(In("Storage/") + name, std::string_view(name)).Ok());
    auto list = Files::ListFiles(In("Storage"));
    ASSERT_TRUE(list.Ok());
    // The names come back sorted, although b was written before a, and the subfolder "deep" is not
    // among them.
    EXPECT_EQ(list.Names, (std::vector<std::string>{"a.brovane", "b.brovane", "c"}));
    EXPECT_TRUE(Files::Exists(In("Storage/c")));
    // Exists answers for files only, so a directory that is there still gives false.
    EXPECT_FALSE(Files::Exists(In("Storage/deep")));
    ASSERT_TRUE(Files::RemoveFile(In("Storage/c")).Ok());
    EXPECT_FALSE(Files::Exists(In("Storage/c")));
    EXPECT_EQ(Files::ListFiles(In("Storage")).Names.size(), 2u);
}

} // namespace
