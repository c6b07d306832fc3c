/*
 * Carries out whole-file and folder operations with POSIX calls, plus std::filesystem for listing,
 * and turns errno into a Status. Both WriteFile overloads end in one routine that fills a
 * temporary file and renames it into place. CreatePrivateFolder builds on CreateDirectories and
 * then fixes the mode. Apart from the counter for temporary names, no state is kept between calls.
 */
#include "platform/files/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "platform/host/SystemError.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

using engine::Status;
using engine::StatusCode;

// write may take only part of the data: if 4 of 10 bytes are accepted, the pointer moves on by 4
// and 6 remain. An interrupted call is repeated; on any other error errno is left for the caller.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

Status ListingError(const std::string& folder, const std::error_code& error) {
    return Status::Error(CodeOfErrno(error.value()), "Cannot list " + folder + ": " + error.message());
}

} // namespace

FileContent Files::ReadFile(const std::string& path) {
    FileContent out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) out.Status = SystemError("Cannot open", path, errno);
        return out;
    }
    struct stat info {};
    // Opening a folder read-only succeeds, so it has to be recognised here to be reported as
    // WrongKind.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        out.Status = Status::Error(StatusCode::WrongKind, "Cannot read " + path + ": it is a folder");
        return out;
    }
    // The size is only a hint to spare reallocations. The loop reads until read returns 0, so a
    // file that grows or reports size 0 is still read to its end.
    if (info.st_size > 0) out.Bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            out.Status = SystemError("Cannot read", path, errno);
            // Drops what was read so far, so a failed read does not pass for a short file.
            out.Bytes.clear();
            ::close(fd);
            return out;
        }
        out.Bytes.insert(out.Bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    out.Exists = true;
    return out;
}

Status Files::WriteFile(const std::string& path, std::span<const std::uint8_t> bytes, FileAccess access) {
    static std::atomic<unsigned> counter{0};
    // The process id separates processes and the counter separates calls within one: a.json may
    // become a.json.tmp40-0. Staying in the same folder keeps the rename within one file system.
    std::string temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return SystemError("Cannot write", path, errno);
    // The mode of open is narrowed by the umask only; make owner-only exact.
    if (access == FileAccess::OwnerOnly) ::fchmod(fd, 0600);
    // The data is flushed before the rename; otherwise a crash could leave the new name pointing
    // at incomplete content.
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // Saved at once, because close and unlink below may overwrite errno.
    int error = errno;
    // A close error counts only when nothing failed before it, so the first cause is the one
    // reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return SystemError("Cannot write", path, error);
    }
    return {};
}

Status Files::WriteFile(const std::string& path, std::string_view text, FileAccess access) {
    return WriteFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), access);
}

bool Files::Exists(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links: a link to a regular file counts as existing, a folder does not.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

FileList Files::ListFiles(const std::string& folder) {
    FileList out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        out.Status = ListingError(folder, ec);
        return out;
    }
    // A failing increment sets ec and turns the iterator into the end, so the error is checked
    // again after the loop. Names gathered before it stay in the result beside the error status.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // Kept apart from ec so that an entry whose type cannot be read is skipped without failing
        // the listing.
        std::error_code typeError;
        if (it->is_regular_file(typeError)) out.Names.push_back(it->path().filename().string());
    }
    if (ec) out.Status = ListingError(folder, ec);
    std::sort(out.Names.begin(), out.Names.end());
    return out;
}

Status Files::MoveFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return SystemError("Cannot move", from + " to " + to, errno);
    return {};
}

Status Files::RemoveFile(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a link to a folder is removed as a link rather than refused.
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return Status::Error(StatusCode::WrongKind, "Cannot remove " + path + ": it is a folder");
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return SystemError("Cannot remove", path, errno);
    return {};
}

Status Files::CreateDirectories(const std::string& folder, unsigned mode) {
    if (folder.empty()) return Status::Error(StatusCode::InvalidData, "Cannot create a folder without a name");
    std::string partial;
    std::size_t pos = 0;
    // Parents come first: "a/b" tries "a", then "a/b", and stops when pos reaches 4, past the size
    // of 3. A part that already exists is accepted.
    while (pos <= folder.size()) {
        std::size_t next = folder.find('/', pos);
        if (next == std::string::npos) next = folder.size();
        partial = folder.substr(0, next);
        pos = next + 1;
        if (partial.empty()) continue; // the root of an absolute path
        if (::mkdir(partial.c_str(), static_cast<mode_t>(mode)) == 0) continue;
        if (errno != EEXIST) return SystemError("Cannot create", partial, errno);
    }
    struct stat info {};
    // EEXIST is also raised for a plain file, so only this check proves that the result is a
    // folder.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Status::Error(StatusCode::WrongKind, "Cannot create " + folder + ": something else is in the way");
    return {};
}

Status Files::CreatePrivateFolder(const std::string& folder) {
    Status status = CreateDirectories(folder, 0700);
    // mkdir leaves the mode of an existing folder alone, hence the explicit chmod.
    if (status.Ok() && ::chmod(folder.c_str(), 0700) != 0) return SystemError("Cannot make owner-only", folder, errno);
    return status;
}

} // namespace platform
