/*
 * Writes, reads and removes encrypted files through Utility in temporary folders, and checks the
 * folders that Const reports. A payload is encrypted with the configured key and stored under an
 * encoded name with an extension, unless the caller asks for a plain path; reading reverses this.
 * The key comes from a callback that the fixture answers from its own member, so a test can change
 * it between writing and reading. Problems come back as status codes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/Utilities/Const.h"
#include "app/Utilities/Utility.h"
#include "platform/files/Paths.h"
#include "tests/support/TempDir.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;
namespace fs = std::filesystem;

namespace {

// Works on bytes and not on characters, so a letter such as "ü" counts as two in UTF-8.
std::vector<std::uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> FileBytes(const fs::path& path) {
    // Binary mode keeps line ends untranslated, which matters because cipher text can hold any
    // byte.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FileNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // The order of a directory iterator is unspecified, so the names are sorted before they are
    // compared.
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
        // Returns the member as it is at the moment of the call, so assigning to key takes effect
        // with the next operation.
        Utility::SetEncryptionKeySource([this] { return key; });
    }
    void TearDown() override {
        // The callback captures this fixture and has to be gone before the fixture is destroyed.
        Utility::SetEncryptionKeySource(nullptr);
        Const::SetPrivateDataFolder("");
    }

    // The operations when they must succeed.
    static void Serialize(std::string_view name, const fs::path& folder, std::string_view text) {
        auto status = Utility::SerializeString(name, folder.string(), text);
        // A failed assert in a helper returns from the helper only; the test itself goes on.
        ASSERT_TRUE(status.Ok()) << status.Message;
    }
    static std::string Deserialize(std::string_view name, const fs::path& folder) {
        // The starting text shows whether the call wrote its output: a missing file must turn it
        // into an empty text, not leave it alone.
        std::string text = "(not read)";
        auto status = Utility::DeserializeString(name, folder.string(), &text);
        // An expect and not an assert, because a fatal assert can only be used in a function that
        // returns void.
        EXPECT_TRUE(status.Ok()) << status.Message;
        return text;
    }
    static void Write(std::string_view name, const fs::path& folder, std::string_view text, bool encryptPath = true) {
        auto status = Utility::WriteFile(name, folder.string(), BytesOf(text), encryptPath);
        ASSERT_TRUE(status.Ok()) << status.Message;
    }
    static std::optional<std::vector<std::uint8_t>> Read(std::string_view name, const fs::path& folder, bool encryptPath = true) {
        // Starts with a value, so an empty optional afterwards must have been set by the call.
        std::optional<std::vector<std::uint8_t>> content = BytesOf("(not read)");
        auto status = Utility::ReadFile(name, folder.string(), &content, encryptPath);
        EXPECT_TRUE(status.Ok()) << status.Message;
        return content;
    }

    std::vector<std::uint8_t> key = BytesOf("unit-test key");
    fs::path root;
    fs::path privateFolder;

private:
    // Declared before the reference below, which is bound to its path. The two folders above are
    // filled in SetUp, when both members exist.
    testsupport::TempDir _temp{"utility_files"};
    const fs::path& _base = _temp.Path();
};

TEST_F(LocalFiles, SerializeStringWritesExactlyTheCipherTextUnderTheEncodedName) {
    const std::string text = "{\"Email\":\"süß@example.com\",\"Password\":\"x\"}";
    Serialize("UserData", root, text);

    // One file, named after the encoded name, holding the payload XOR the
    // keystream and nothing else (no temporary left behind).
    EXPECT_EQ(FileNames(root), std::vector<std::string>{"vxnlckrhdge=.brovane"});
    auto onDisk = FileBytes(root / "vxnlckrhdge=.brovane");
    // Equal sizes show that the file holds no header and no padding.
    EXPECT_EQ(onDisk.size(), text.size());
    EXPECT_EQ(onDisk, Utility::Encrypt(key, BytesOf(text)));
    EXPECT_EQ(Utility::GetEncryptedPath("UserData", root.string()), root.string() + "/vxnlckrhdge=.brovane");

    EXPECT_EQ(Deserialize("UserData", root), text);
}

TEST_F(LocalFiles, WritingReplacesTheWholeFileWithOwnerOnlyPermissions) {
    Serialize("UserData", root, "a much longer first text");
    Serialize("UserData", root, "short");
    auto path = root / "vxnlckrhdge=.brovane";
    // Five bytes are the length of "short"; a remainder of the longer first text would make the
    // file bigger.
    EXPECT_EQ(fs::file_size(path), 5u);
    EXPECT_EQ(Deserialize("UserData", root), "short");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps the permission bits only: read and write for the owner, nothing for group and
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LocalFiles, AnEmptyRootMeansThePrivateDataFolder) {
    Write("Settings", "", "payload");
    // The private folder from SetUp is used although the caller passed no folder at all.
    EXPECT_TRUE(fs::exists(privateFolder / (Utility::EncodeFileName("Settings") + ".brovane")));
    EXPECT_EQ(Read("Settings", ""), BytesOf("payload"));
}

TEST_F(LocalFiles, APlainPathKeepsTheNameWithoutEncodingOrExtension) {
    Write("plain.bin", root, "payload", false);
    EXPECT_EQ(FileNames(root), std::vector<std::string>{"plain.bin"});
    // The flag changes the name only; the content is encrypted as before.
    EXPECT_EQ(FileBytes(root / "plain.bin"), Utility::Encrypt(key, BytesOf("payload")));
    EXPECT_EQ(Read("plain.bin", root, false), BytesOf("payload"));
    // The encoded location is another file.
    EXPECT_EQ(Read("plain.bin", root, true), std::nullopt);
}

// ReadFile answers with an empty optional and DeserializeString with an empty text, both with an
// Ok status. Even a missing folder counts as a missing file here.
TEST_F(LocalFiles, MissingFilesReadAsNothingAndRemoveIgnoresThem) {
    EXPECT_EQ(Read("Never", root), std::nullopt);
    EXPECT_EQ(Deserialize("Never", root), "");
    EXPECT_EQ(Deserialize("Never", root / "no such folder"), "");
    EXPECT_TRUE(Utility::Remove("Never", root.string()).Ok());

    Serialize("UserData", root, "saved");
    EXPECT_TRUE(Utility::Remove("UserData", root.string()).Ok());
    EXPECT_TRUE(FileNames(root).empty());
    EXPECT_EQ(Deserialize("UserData", root), "");
}

TEST_F(LocalFiles, AnEmptyTextIsAnEmptyFileNotAMissingOne) {
    Serialize("UserData", root, "");
    EXPECT_EQ(fs::file_size(root / "vxnlckrhdge=.brovane"), 0u);
    // An optional that holds an empty vector differs from an empty optional. ReadFile can
    // therefore tell an empty file from a missing one, while DeserializeString returns "" for
    // both.
    EXPECT_EQ(Read("UserData", root), std::vector<std::uint8_t>{});
}

// Reading with another key still gives an Ok status and the same 11 bytes in length, so the status
// alone does not tell whether the key matches.
TEST_F(LocalFiles, AnotherKeyReadsBytesOfTheSameLengthThatAreNotThePayload) {
    Serialize("UserData", root, "the payload");
    key = BytesOf("another key");
    auto read = Read("UserData", root);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), std::string("the payload").size());
    EXPECT_NE(*read, BytesOf("the payload"));
}

TEST_F(LocalFiles, FailuresAreStatusesWithTheCodeOfTheCause) {
    // Writing does not create the missing folder. The message contains the path, so a log shows
    // which file was meant.
    auto intoMissing = Utility::SerializeString("UserData", (root / "missing").string(), "x");
    EXPECT_EQ(intoMissing.Code, engine::StatusCode::NotFound) << intoMissing.Message;
    EXPECT_NE(intoMissing.Message.find("missing/vxnlckrhdge=.brovane"), std::string::npos) << intoMissing.Message;
    EXPECT_TRUE(fs::is_empty(root));

    // Something that is not a file where the file belongs.
    fs::create_directory(root / "vxnlckrhdge=.brovane");
    // On a failure the output keeps its old value, unlike with a missing file, where it is
    // cleared.
    std::string text = "untouched";
    EXPECT_EQ(Utility::DeserializeString("UserData", root.string(), &text).Code, engine::StatusCode::WrongKind);
    EXPECT_EQ(text, "untouched");
    // The folder is empty and could be deleted, yet Remove refuses it because it is not a file.
    EXPECT_EQ(Utility::Remove("UserData", root.string()).Code, engine::StatusCode::WrongKind);
    EXPECT_EQ(Utility::SerializeString("UserData", root.string(), "x").Code, engine::StatusCode::WrongKind);
}

TEST_F(LocalFiles, WithoutAKeyReadingAndWritingAreNotConfigured) {
    // An empty key from the callback counts as no key, just as having no callback does further
    // down.
    key.clear();
    std::string text;
    EXPECT_EQ(Utility::SerializeString("UserData", root.string(), "x").Code, engine::StatusCode::NotConfigured);
    // No such file exists, yet the answer is NotConfigured and not an empty text: the missing key
    // takes precedence over the missing file.
    EXPECT_EQ(Utility::DeserializeString("UserData", root.string(), &text).Code, engine::StatusCode::NotConfigured);

    Utility::SetEncryptionKeySource(nullptr);
    auto unset = Utility::WriteFile("UserData", root.string(), BytesOf("x"));
    EXPECT_EQ(unset.Code, engine::StatusCode::NotConfigured);
    EXPECT_NE(unset.Message.find("DatabaseManager"), std::string::npos) << unset.Message;
    // None of the refused writes left a file behind.
    EXPECT_TRUE(fs::is_empty(root));
}

// In these cases each byte outside a well-formed sequence becomes one replacement character: the
// three bytes of the surrogate give three, and the two bytes of the cut-off sequence give two.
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
        // Written as raw bytes, so the malformed sequences reach the file unchanged and only the
        // reading side converts them.
        Write("UserData", root, stored);
        EXPECT_EQ(Deserialize("UserData", root), read) << stored;
    }
}

TEST(Const, RootsFollowTheDataDirectoryUnlessSetForTheRun) {
    testsupport::TempDir temp("utility_const");
    const std::string dataDirectory = temp.Path().string();
    // The data directory is shared by the whole process, so the old value is kept and put back at
    // the end.
    const std::string previous = platform::Paths::DataDirectory();
    platform::Paths::SetDataDirectory(dataDirectory);

    EXPECT_EQ(Const::RootPath(), dataDirectory);
    EXPECT_EQ(Const::StoragePath(), dataDirectory + "/Storage");
    // Holds only while no private folder is set; the fixture above clears its own in TearDown for
    // this reason.
    EXPECT_EQ(Const::PrivateDataFolder(), dataDirectory + "/private");
    Const::SetExternalStorageRoot("/elsewhere");
    EXPECT_EQ(Const::StoragePath(), "/elsewhere/Storage");
    // An empty text lifts the setting, and the root follows the data directory again.
    Const::SetExternalStorageRoot("");
    EXPECT_EQ(Const::RootPath(), dataDirectory);

    platform::Paths::SetDataDirectory(previous);
}

} // namespace
