/*
 * Takes an exclusive flock on the directory's "lock" file without waiting; it lasts while the
 * descriptor is open, so the destructor's close gives it up.
 */
#include "backend/admin/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace backend::admin {

DataDirLock::DataDirLock(const std::filesystem::path& dataDir) {
    // O_CLOEXEC keeps a program started through exec from inheriting the descriptor, and the lock
    // with it.
    _fd = open((dataDir / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_fd >= 0 && flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        close(_fd);
        _fd = -1;
    }
}

DataDirLock::~DataDirLock() {
    if (_fd >= 0) close(_fd);
}

} // namespace backend::admin
