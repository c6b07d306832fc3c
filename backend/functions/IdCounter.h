#pragma once
// The record id sequence behind GenerateId, kept in ids.sqlite in the data
// directory. Each id is one step above the last one handed out and never
// below the current time in microseconds, so ids keep increasing across
// restarts and stay in time order even when the file is new.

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

    // The next number, committed before it is returned.
    std::int64_t Next(std::int64_t nowMs);

private:
    std::unique_ptr<sql::SqliteFile> file_;
};

} // namespace backend::functions
