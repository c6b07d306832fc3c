#pragma once
// The data directory's lock: held by a running backend, or by a verb that
// opens the data directly, so the two never write the same files at once.

#include <filesystem>

namespace backend::admin {

class DataDirLock {
public:
    // Takes the lock without waiting; Held() tells whether it was had.
    explicit DataDirLock(const std::filesystem::path& dataDir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    bool Held() const { return _fd >= 0; }

private:
    int _fd = -1;
};

} // namespace backend::admin
