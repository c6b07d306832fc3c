/*
 * Checks an identifier that is made once, kept in a file and read back on later calls. The tests
 * work in a fresh temporary directory, partly by preparing the file or its folder beforehand, and
 * then look at the returned id and status.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/host/InstallationId.h"

namespace fs = std::filesystem;
using platform::InstallationId;

namespace {

class InstallationIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "installation_id_XXXXXX").string();
        // mkdtemp writes the real name over the X characters in place, so pattern holds the path
        // only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _base = pattern;
        // Only the name is set; the folder isn't created, so that LoadOrCreate has to do it.
        folder = (_base / "private").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(_base, ignored);
    }
    fs::path File() const { return fs::path(folder) / "app-instance-id"; }

    std::string folder;
    fs::path _base;
};

bool IsId(const std::string& id) { return std::regex_match(id, std::regex("[0-9a-f]{32}")); }

TEST_F(InstallationIdTest, MadeOnFirstUseKeptOwnerOnlyAndReadBack) {
    std::string first;
    auto made = InstallationId::LoadOrCreate(folder, &first);
    ASSERT_TRUE(made.Ok()) << made.Message;
    EXPECT_TRUE(IsId(first)) << first;
    struct stat info {};
    ASSERT_EQ(::stat(File().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::string again;
    ASSERT_TRUE(InstallationId::LoadOrCreate(folder, &again).Ok());
    EXPECT_EQ(again, first);

    std::string fresh;
    ASSERT_TRUE(InstallationId::Fresh(&fresh).Ok());
    EXPECT_TRUE(IsId(fresh)) << fresh;
    EXPECT_NE(fresh, first);
}

TEST_F(InstallationIdTest, AFileEditedByHandIsTrimmedAndABlankOneReplaced) {
    fs::create_directories(folder);
    std::ofstream(File()) << "kept-by-hand \r\n";
    std::string id;
    ASSERT_TRUE(InstallationId::LoadOrCreate(folder, &id).Ok());
    EXPECT_EQ(id, "kept-by-hand");

    std::ofstream(File()) << " \n";
    ASSERT_TRUE(InstallationId::LoadOrCreate(folder, &id).Ok());
    EXPECT_TRUE(IsId(id)) << id;
    std::ifstream in(File());
    // The replacement id must be in the file exactly as returned, with no line end.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), id);
}

TEST_F(InstallationIdTest, AnIdThatCannotBeKeptIsStillGiven) {
    std::ofstream(folder) << "a file where the folder goes";
    std::string id;
    auto status = InstallationId::LoadOrCreate(folder, &id);
    // The status reports that the id couldn't be stored, yet the id is filled in all the same, so
    // callers can use it for this run.
    EXPECT_EQ(status.Code, engine::StatusCode::WrongKind) << status.Message;
    EXPECT_TRUE(IsId(id)) << id;
}

} // namespace
