#pragma once
// Whole-file operations that report failures as values (a status whose code
// says what went wrong and whose message names the path and the reason) and
// never throw or abort. Writes replace the file
// atomically: the bytes go to a temporary file beside it, which is then
// renamed over the old one, so a reader sees the old file or the new one,
// never a part.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tasks/Status.h"

namespace platform {

struct FileContent {
    std::vector<std::uint8_t> Bytes;
    bool Exists = false; // a missing file is no error: Exists is false and the status Ok
    engine::Status Status;
    bool Ok() const { return Status.Ok(); }
    std::string Text() const { return {Bytes.begin(), Bytes.end()}; }
};

struct FileList {
    std::vector<std::string> Names; // regular files only, sorted
    engine::Status Status;
    bool Ok() const { return Status.Ok(); }
};

enum class FileAccess {
    Default,  // what the process's umask allows
    OwnerOnly // 0600
};

class Files {
public:
    static FileContent ReadFile(const std::string& path);
    static engine::Status WriteFile(const std::string& path, std::span<const std::uint8_t> bytes,
                                    FileAccess access = FileAccess::Default);
    static engine::Status WriteFile(const std::string& path, std::string_view text, FileAccess access = FileAccess::Default);
    static bool Exists(const std::string& path);
    // The names of the files directly in the folder.
    static FileList ListFiles(const std::string& folder);
    // Renames a file (replacing what is at to), within one file system.
    static engine::Status MoveFile(const std::string& from, const std::string& to);
    // Removing a file that is not there succeeds.
    static engine::Status RemoveFile(const std::string& path);
    // The folder and its missing parents; mode applies to the folders made.
    static engine::Status CreateDirectories(const std::string& folder, unsigned mode = 0755);
    // The folder and its missing parents, the folder itself owner-only (0700)
    // even when it was there before with a wider mode.
    static engine::Status CreatePrivateFolder(const std::string& folder);
};

} // namespace platform
