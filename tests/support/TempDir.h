#pragma once
// A fresh folder of the test's own under the system's temporary folder,
// removed with everything in it when the TempDir ends. Each TempDir is a new
// folder (mkdtemp), so tests running at once never share one.

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
public:
    // The folder's name starts with prefix (letters the test chooses, to tell
    // leftovers apart); the rest is random.
    explicit TempDir(const std::string& prefix = "dunmarel-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return _path / name; }

private:
    std::filesystem::path _path;
};

} // namespace testsupport
