/*
 * Exercises Secrets::LoadOrCreate against a real temporary folder: a key is made when none is
 * stored, read back later, overridden by the environment variable, and left untouched on failure.
 * Each test starts with the variable removed, since a key from the environment would win and hide
 * what the file does. File text and permission bits are read straight from disk, so the tests
 * judge what was written and not just what was returned.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/Startup/Secrets.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using engine::StatusCode;

namespace {

// The mask drops the file type and keeps the permission bits. A path that can't be read leaves the
// zeroed struct and gives 0, which matches none of the expected modes.
unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// The stream is a temporary, closed at the end of the statement, so the text is written out before
// the next step reads it.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A temporary folder whose "private" child is the secrets' folder; the key
// from the environment is put aside for the test.
class SecretsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = _base / "private";
        // Copied into a string, because the pointer from getenv need not stay valid after
        // unsetenv.
        if (const char* key = std::getenv("DUNMAREL_ENCRYPTION_KEY")) _keptKey = key;
        ::unsetenv("DUNMAREL_ENCRYPTION_KEY");
    }
    void TearDown() override {
        if (_keptKey) ::setenv("DUNMAREL_ENCRYPTION_KEY", _keptKey->c_str(), 1);
        else ::unsetenv("DUNMAREL_ENCRYPTION_KEY");
    }

    testsupport::TempDir _temp{"secrets"};
    // A reference into _temp, so _temp has to be declared first.
    const fs::path& _base = _temp.Path();
    fs::path folder;
    std::optional<std::string> _keptKey;
};

TEST_F(SecretsTest, FirstStartMakesAnOwnerOnlyKeyThatLaterStartsRead) {
    // A temporary file left by an earlier, broken write, readable by all.
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
    WriteText(folder / "secrets.json.tmp", "{}");
    ::chmod((folder / "secrets.json.tmp").c_str(), 0644);

    Secrets first;
    auto made = Secrets::LoadOrCreate(folder.string(), &first);
    ASSERT_TRUE(made.Ok()) << made.Message;
    // Base64 turns 3 bytes into 4 characters: 24 / 3 * 4 = 32.
    EXPECT_GE(first.EncryptionKey.size(), 32u); // 24 random bytes in Base64
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(folder / "secrets.json"), 0600u);
    const std::string written = ReadText(folder / "secrets.json");

    Secrets again;
    ASSERT_TRUE(Secrets::LoadOrCreate(folder.string(), &again).Ok());
    EXPECT_EQ(again.EncryptionKey, first.EncryptionKey);
    EXPECT_EQ(ReadText(folder / "secrets.json"), written);

    // The environment wins and leaves the file as it is.
    ::setenv("DUNMAREL_ENCRYPTION_KEY", "from the environment", 1);
    Secrets fromEnv;
    ASSERT_TRUE(Secrets::LoadOrCreate(folder.string(), &fromEnv).Ok());
    EXPECT_EQ(fromEnv.EncryptionKey, "from the environment");
    EXPECT_EQ(ReadText(folder / "secrets.json"), written);
}

TEST_F(SecretsTest, AnEmptyKeyIsReplacedAndOtherEntriesKept) {
    fs::create_directories(folder);
    WriteText(folder / "secrets.json", R"({"EncryptionKey": "", "Other": 7})");
    Secrets secrets;
    ASSERT_TRUE(Secrets::LoadOrCreate(folder.string(), &secrets).Ok());
    EXPECT_FALSE(secrets.EncryptionKey.empty());
    const std::string text = ReadText(folder / "secrets.json");
    EXPECT_NE(text.find(secrets.EncryptionKey), std::string::npos) << text;
    EXPECT_NE(text.find("\"Other\": 7"), std::string::npos) << text;
}

TEST_F(SecretsTest, FailuresAreStatusesThatLeaveFileAndSecretsAlone) {
    struct Case {
        const char* what;
        std::string content; // of secrets.json; nothing when the folder is a file
        StatusCode code;
    };
    for (auto& c : std::vector<Case>{{"not JSON", "{\"EncryptionKey\": ", StatusCode::InvalidData},
                                     {"not an object", "[\"key\"]", StatusCode::InvalidData},
                                     {"a file where the folder goes", "", StatusCode::WrongKind}}) {
        // Clears what the case before left, be it a folder or a file in its place.
        fs::remove_all(folder);
        // An empty content marks the third case: the text goes to the folder's own path, so no
        // folder can be made there.
        const fs::path file = c.content.empty() ? folder : folder / "secrets.json";
        if (!c.content.empty()) fs::create_directories(folder);
        WriteText(file, c.content.empty() ? "in the way" : c.content);

        // Filled beforehand, so a failure that clears or overwrites the result is noticed.
        Secrets secrets{"kept"};
        auto status = Secrets::LoadOrCreate(folder.string(), &secrets);
        EXPECT_EQ(status.Code, c.code) << c.what << ": " << status.Message;
        EXPECT_NE(status.Message.find(folder.string()), std::string::npos) << c.what << ": " << status.Message;
        EXPECT_EQ(secrets.EncryptionKey, "kept") << c.what;
        EXPECT_EQ(ReadText(file), c.content.empty() ? "in the way" : c.content) << c.what;
    }
}

} // namespace
