#pragma once
// One folder as a file picker shows it: its sub-folders and the files of the
// kind asked for, each list sorted by name without regard to letter case.
// Hidden entries (a name starting with '.') are left out. A link counts as
// what it points to; a broken one is left out.

#include <string>
#include <string_view>
#include <vector>

#include "engine/tasks/Status.h"

namespace platform {

// Which files may be chosen, by extension in any letter case. "jpg" (or
// ".jpg") also takes ".jpeg" and the other way round, since both name the
// same kind of picture. An empty extension takes every file.
class FileFilter {
public:
    explicit FileFilter(std::string_view extension = {});
    bool Matches(std::string_view fileName) const;
    bool TakesEverything() const { return _extensions.empty(); }
    // ".jpg or .jpeg"; "any file" when it takes every file.
    std::string Describe() const;

private:
    std::vector<std::string> _extensions; // lower case, with the dot
};

struct FolderListing {
    std::string Folder; // absolute, without a trailing separator (but "/")
    std::vector<std::string> Folders;
    std::vector<std::string> Files;
    engine::Status Status;
    bool Ok() const { return Status.Ok(); }
};

FolderListing ListFolder(const std::string& folder, const FileFilter& filter);

// An absolute, normalised path: "~" and "~/..." start at the home folder, a
// relative path at base; "." and ".." are resolved by name.
std::string ResolvePath(std::string_view typed, const std::string& base);

// The folder a picker opens for a wanted place: the place itself when it is
// a folder, the folder of a file, else the nearest folder above it that
// exists; fallback when wanted is empty or nothing above it exists.
std::string NearestFolder(const std::string& wanted, const std::string& fallback);

// $HOME, or "/" when it is unset.
std::string HomeFolder();

} // namespace platform
