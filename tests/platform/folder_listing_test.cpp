// One folder as the file picker lists it: which names the filter takes, the
// order and the kinds of entries, typed paths resolved, and the folder a
// picker starts in when the wanted one is gone.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files/FolderListing.h"
#include "tests/support/TempDir.h"

namespace {

using platform::FileFilter;
namespace fs = std::filesystem;

TEST(FileFilterTest, TakesTheAskedExtensionAndItsOtherSpellingInAnyCase) {
    struct Case {
        const char* extension;
        const char* name;
        bool taken;
    };
    // Only the last extension counts, so "photo.jpg.txt" is refused, and ".jpg" is a bare name
    // without an extension. An empty filter takes everything, even names with no dot.
    const Case cases[] = {
        {"jpg", "photo.jpg", true},      {"jpg", "photo.JPG", true},      {"jpg", "photo.jpeg", true},
        {"jpg", "photo.JpEg", true},     {".jpg", "photo.jpg", true},     {"JPG", "photo.jpeg", true},
        {"jpeg", "photo.jpg", true},     {"jpg", "photo.png", false},     {"jpg", "photo.jpg.txt", false},
        {"jpg", "photojpg", false},      {"jpg", ".jpg", false},          {"jpg", "a.jpgx", false},
        {"png", "icon.PNG", true},       {"png", "icon.jpg", false},      {"", "anything.bin", true},
        {"", "noextension", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileFilter(c.extension).Matches(c.name), c.taken) << c.extension << " / " << c.name;
    EXPECT_EQ(FileFilter("jpg").Describe(), ".jpg or .jpeg");
    EXPECT_EQ(FileFilter("png").Describe(), ".png");
    EXPECT_EQ(FileFilter("").Describe(), "any file");
}

// The test framework builds a new fixture for each test, so files made in one are not seen by
// another.
class FolderListingTest : public ::testing::Test {
protected:
    // An ofstream creates the file but not its parent folders, so those must be made first. The
    // temporary stream closes at the end of the statement, and the file is complete when Touch
    // returns.
    void Touch(const std::string& name) { std::ofstream(_temp / name) << "x"; }
    testsupport::TempDir _temp{"dunmarel-listing"};
};

TEST_F(FolderListingTest, FoldersAndTakenFilesSortedWithoutRegardToCaseHiddenOnesLeftOut) {
    for (const char* name : {"Zed.jpg", "b.jpg", "A.JPEG", "c.png", "notes.txt", ".hidden.jpg", "a.jpg"}) Touch(name);
    fs::create_directory(_temp / "zeta");
    fs::create_directory(_temp / "Alpha");
    fs::create_directory(_temp / ".cache");
    fs::create_directory(_temp / "pics.jpg"); // a folder whatever its name says
    // Links are listed by what they point to: this one among the folders, link.jpg among the
    // files. broken.jpg passes the filter by name but has no target, so it is left out.
    fs::create_symlink(_temp / "zeta", _temp / "link-to-zeta");
    fs::create_symlink(_temp / "b.jpg", _temp / "link.jpg");
    fs::create_symlink(_temp / "gone", _temp / "broken.jpg");

    auto listing = platform::ListFolder(_temp.Path().string() + "/", FileFilter("jpg"));
    ASSERT_TRUE(listing.Ok()) << listing.Status.Message;
    EXPECT_EQ(listing.Folder, _temp.Path().string()) << "no trailing separator";
    EXPECT_EQ(listing.Folders, (std::vector<std::string>{"Alpha", "link-to-zeta", "pics.jpg", "zeta"}));
    // With case ignored, "a.jpeg" comes before "a.jpg" because e sorts before g, and Zed.jpg goes
    // last, where a plain byte order would put it ahead of the lowercase names.
    EXPECT_EQ(listing.Files, (std::vector<std::string>{"A.JPEG", "a.jpg", "b.jpg", "link.jpg", "Zed.jpg"}));
}

TEST_F(FolderListingTest, AFolderThatCannotBeListedSaysWhy) {
    auto missing = platform::ListFolder((_temp / "nowhere").string(), FileFilter("jpg"));
    EXPECT_FALSE(missing.Ok());
    EXPECT_EQ(missing.Status.Code, engine::StatusCode::NotFound);
    // The message has to name the folder asked for, not just the kind of error.
    EXPECT_NE(missing.Status.Message.find("nowhere"), std::string::npos) << missing.Status.Message;
    Touch("file.jpg");
    auto notAFolder = platform::ListFolder((_temp / "file.jpg").string(), FileFilter("jpg"));
    EXPECT_FALSE(notAFolder.Ok());
}

TEST(ResolvePathTest, TypedPathsBecomeAbsoluteAndNormal) {
    // Asked from the platform rather than written out, so the "~" rows hold for whichever user
    // runs the test.
    const std::string home = platform::HomeFolder();
    struct Case {
        const char* typed;
        const char* base;
        std::string resolved;
    };
    // Relative paths are joined to base, absolute ones ignore it. Going up stops at the root, so
    // "../.." from /home gives "/". Outer spaces are trimmed and inner ones kept. A home of "/"
    // has its own case because plain joining would expect "//Pictures".
    const Case cases[] = {
        {"/tmp/a/../b/", "/x", "/tmp/b"},
        {"pic.jpg", "/home/ana", "/home/ana/pic.jpg"},
        {"..", "/home/ana", "/home"},
        {"../..", "/home", "/"},
        {"./a//b", "/r", "/r/a/b"},
        {"  /tmp/space in name.jpg  ", "/x", "/tmp/space in name.jpg"},
        {"~", "/x", home},
        {"~/Pictures", "/x", home == "/" ? "/Pictures" : home + "/Pictures"},
        {"", "/srv", "/srv"},
        {"/", "/srv", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ResolvePath(c.typed, c.base), c.resolved) << "\"" << c.typed << "\"";
}

TEST_F(FolderListingTest, ThePickerStartsInTheNearestFolderThatStillExists) {
    // Must come before the Touch below, which cannot create the folders itself.
    fs::create_directories(_temp / "photos" / "2026");
    Touch("photos/2026/me.jpg");
    const std::string root = _temp.Path().string();
    // This folder is never created: the fallback is expected back just as given.
    const std::string fallback = "/fallback";
    struct Case {
        std::string wanted;
        std::string start;
    };
    // The search climbs from the wanted path to the first existing folder. For gone/deeper.jpg
    // neither the file nor "gone" exists, so it ends at photos/2026; me.jpg exists but is no
    // folder, so its parent is taken.
    const Case cases[] = {
        {root + "/photos/2026", root + "/photos/2026"},
        {root + "/photos/2026/me.jpg", root + "/photos/2026"},       // the folder of a file chosen before
        {root + "/photos/2026/gone/deeper.jpg", root + "/photos/2026"}, // moved away since
        {root + "/photos/2026/../", root + "/photos"},
        {"", fallback},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::NearestFolder(c.wanted, fallback), c.start) << c.wanted;
    // A path that is not empty climbs as far as "/", so the fallback serves only the empty one
    // here.
    EXPECT_EQ(platform::NearestFolder("/no-such-top-folder-here/x", fallback), "/") << "the root always exists";
}

} // namespace
