#pragma once
// The record id sequence behind GenerateId, kept in ids.sqlite in the data
// directory. Each id is a random step of 1 to 2^20 above the larger of the
// last id handed out and the current time in microseconds: ids keep
// increasing across restarts and stay in time order even when the file is
// new, but nobody can tell the next one in advance and claim it.

#include <cstdint>
#include <filesystem>
#include <memory>

namespace backend::sql {
class SqliteFile;
}

namespace backend::functions {

class IdCounter {
public:
    static constexpr const char* kFileName = "ids.sqlite";

    explicit IdCounter(const std::filesystem::path& dataDir); // throws sql::SqlError
    ~IdCounter();

    // The largest step between two ids.
    static constexpr std::int64_t kMaxStep = std::int64_t{1} << 20;

    // The next number, committed before it is returned.
    std::int64_t Next(std::int64_t nowMs);

private:
    std::unique_ptr<sql::SqliteFile> _file;
};

} // namespace backend::functions
