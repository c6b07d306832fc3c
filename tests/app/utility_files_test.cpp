#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/Utilities/Const.h"
#include "app/Utilities/Utility.h"
#include "platform/files/Paths.h"
#include "tests/support/TempDir.h"

using Dunmarel::Assets::Scripts::Utilities::EncryptionKeyError;
using Dunmarel::Assets::Scripts::Utilities::LocalFileError;
using Dunmarel::Assets::Scripts::Utilities::Utility;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FileNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A temporary folder as the caller's root and another as the private data
// folder, with a configured key; everything is restored afterwards.
class LocalFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root = _base / "root";
        privateFolder = _base / "private";
        fs::create_directories(root);
        fs::create_directories(privateFolder);
        Const::SetPrivateDataFolder(privateFolder.string());
        Utility::SetEncryptionKeySource([this] { return key; });
    }
    void TearDown() override {
        Utility::SetEncryptionKeySource(nullptr);
        Const::SetPrivateDataFolder("");
    }

    std::vector<std::uint8_t> key = BytesOf("unit-test key");
    fs::path root;
    fs::path privateFolder;

private:
    testsupport::TempDir _temp{"utility_files"};
    const fs::path& _base = _temp.Path();
};

TEST_F(LocalFiles, SerializeStringWritesExactlyTheCipherTextUnderTheEncodedName) {
    const std::string text = "{\"Email\":\"süß@example.com\",\"Password\":\"x\"}";
    Utility::SerializeString("UserData", root.string(), text);

    // One file, named after the encoded name, holding the payload XOR the
    // keystream and nothing else (no temporary left behind).
    EXPECT_EQ(FileNames(root), std::vector<std::string>{"vxnlckrhdge=.brovane"});
    auto onDisk = FileBytes(root / "vxnlckrhdge=.brovane");
    EXPECT_EQ(onDisk.size(), text.size());
    EXPECT_EQ(onDisk, Utility::Encrypt(key, BytesOf(text)));
    EXPECT_EQ(Utility::GetEncryptedPath("UserData", root.string()), root.string() + "/vxnlckrhdge=.brovane");

    EXPECT_EQ(Utility::DeserializeString("UserData", root.string()), text);
}

TEST_F(LocalFiles, WritingReplacesTheWholeFileWithOwnerOnlyPermissions) {
    Utility::SerializeString("UserData", root.string(), "a much longer first text");
    Utility::SerializeString("UserData", root.string(), "short");
    auto path = root / "vxnlckrhdge=.brovane";
    EXPECT_EQ(fs::file_size(path), 5u);
    EXPECT_EQ(Utility::DeserializeString("UserData", root.string()), "short");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LocalFiles, AnEmptyRootMeansThePrivateDataFolder) {
    Utility::WriteFile("Settings", "", BytesOf("payload"));
    EXPECT_TRUE(fs::exists(privateFolder / (Utility::EncodeFileName("Settings") + ".brovane")));
    EXPECT_EQ(Utility::ReadFile("Settings", ""), BytesOf("payload"));
}

TEST_F(LocalFiles, APlainPathKeepsTheNameWithoutEncodingOrExtension) {
    Utility::WriteFile("plain.bin", root.string(), BytesOf("payload"), false);
    EXPECT_EQ(FileNames(root), std::vector<std::string>{"plain.bin"});
    EXPECT_EQ(FileBytes(root / "plain.bin"), Utility::Encrypt(key, BytesOf("payload")));
    EXPECT_EQ(Utility::ReadFile("plain.bin", root.string(), false), BytesOf("payload"));
    // The encoded location is another file.
    EXPECT_EQ(Utility::ReadFile("plain.bin", root.string(), true), std::nullopt);
}

TEST_F(LocalFiles, MissingFilesReadAsNothingAndRemoveIgnoresThem) {
    EXPECT_EQ(Utility::ReadFile("Never", root.string()), std::nullopt);
    EXPECT_EQ(Utility::DeserializeString("Never", root.string()), "");
    EXPECT_EQ(Utility::DeserializeString("Never", (root / "no such folder").string()), "");
    EXPECT_NO_THROW(Utility::Remove("Never", root.string()));

    Utility::SerializeString("UserData", root.string(), "saved");
    Utility::Remove("UserData", root.string());
    EXPECT_TRUE(FileNames(root).empty());
    EXPECT_EQ(Utility::DeserializeString("UserData", root.string()), "");
}

TEST_F(LocalFiles, AnEmptyTextIsAnEmptyFileNotAMissingOne) {
    Utility::SerializeString("UserData", root.string(), "");
    EXPECT_EQ(fs::file_size(root / "vxnlckrhdge=.brovane"), 0u);
    EXPECT_EQ(Utility::ReadFile("UserData", root.string()), std::vector<std::uint8_t>{});
}

TEST_F(LocalFiles, AnotherKeyReadsBytesOfTheSameLengthThatAreNotThePayload) {
    Utility::SerializeString("UserData", root.string(), "the payload");
    key = BytesOf("another key");
    auto read = Utility::ReadFile("UserData", root.string());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), std::string("the payload").size());
    EXPECT_NE(*read, BytesOf("the payload"));
}

TEST_F(LocalFiles, FileErrorsNameTheFile) {
    try {
        Utility::SerializeString("UserData", (root / "missing").string(), "x");
        FAIL() << "wrote into a missing folder";
    } catch (const LocalFileError& error) {
        EXPECT_NE(std::string(error.what()).find("missing/vxnlckrhdge=.brovane"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(fs::is_empty(root));

    // Something that is not a file where the file belongs.
    fs::create_directory(root / "vxnlckrhdge=.brovane");
    EXPECT_THROW(Utility::DeserializeString("UserData", root.string()), LocalFileError);
    EXPECT_THROW(Utility::Remove("UserData", root.string()), LocalFileError);
    EXPECT_THROW(Utility::SerializeString("UserData", root.string(), "x"), LocalFileError);
}

TEST_F(LocalFiles, WithoutAKeyReadingAndWritingFailWithAConfigurationError) {
    key.clear();
    EXPECT_THROW(Utility::SerializeString("UserData", root.string(), "x"), EncryptionKeyError);
    EXPECT_THROW(Utility::DeserializeString("UserData", root.string()), EncryptionKeyError);

    Utility::SetEncryptionKeySource(nullptr);
    try {
        Utility::WriteFile("UserData", root.string(), BytesOf("x"));
        FAIL() << "no error without a key source";
    } catch (const EncryptionKeyError& error) {
        EXPECT_NE(std::string(error.what()).find("DatabaseManager"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(LocalFiles, MalformedUtf8ReadsAsReplacementCharacters) {
    const std::string R = "\xEF\xBF\xBD"; // U+FFFD
    const std::pair<std::string, std::string> table[] = {
        {"ok\xFF", "ok" + R},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"}, // well-formed stays as it is
        {"\xC0\xAF", R + R},                                            // overlong "/"
        {"\xED\xA0\x80", R + R + R},                                     // a surrogate
        {"x\xE2\x82", "x" + R + R},                                     // cut off at the end
        {"\xF4\x90\x80\x80", R + R + R + R},                              // past U+10FFFF
    };
    for (const auto& [stored, read] : table) {
        Utility::WriteFile("UserData", root.string(), BytesOf(stored));
        EXPECT_EQ(Utility::DeserializeString("UserData", root.string()), read) << stored;
    }
}

TEST(Const, RootsFollowTheDataDirectoryUnlessSetForTheRun) {
    testsupport::TempDir temp("utility_const");
    const std::string dataDirectory = temp.Path().string();
    const std::string previous = platform::Paths::DataDirectory();
    platform::Paths::SetDataDirectory(dataDirectory);

    EXPECT_EQ(Const::RootPath(), dataDirectory);
    EXPECT_EQ(Const::StoragePath(), dataDirectory + "/Storage");
    EXPECT_EQ(Const::PrivateDataFolder(), dataDirectory + "/private");
    Const::SetExternalStorageRoot("/elsewhere");
    EXPECT_EQ(Const::StoragePath(), "/elsewhere/Storage");
    Const::SetExternalStorageRoot("");
    EXPECT_EQ(Const::RootPath(), dataDirectory);

    platform::Paths::SetDataDirectory(previous);
}

} // namespace
