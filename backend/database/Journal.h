#pragma once
// The database's durable state in one SQLite file (WAL): the last snapshot of
// the tree plus the writes acknowledged since. Not thread-safe: one thread
// (the committer) uses it after Load.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/database/JsonValue.h"

namespace backend::database {

struct JournalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The database's file inside the data directory.
inline constexpr const char* kDatabaseFileName = "database.sqlite";

enum class SyncMode { Full, Normal };

struct JournalState {
    Json root;                  // the tree as the acknowledged writes left it
    std::uint64_t lastSeq = 0;  // sequence number of the last write
    std::size_t logBytes = 0;   // size of the writes after the snapshot
    std::size_t snapshotBytes = 0;
};

class Journal {
public:
    // Opens or creates the file. Throws JournalError.
    Journal(const std::filesystem::path& file, SyncMode sync);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Reads the snapshot and replays the writes after it. Throws JournalError.
    JournalState Load();

    struct Record {
        std::uint64_t seq;
        std::string text;
    };
    // Commits the records in one transaction. Throws JournalError.
    void Append(const std::vector<Record>& records);
    // Replaces the snapshot with `tree` (text of the stored form) taken after
    // write `seq` and drops the writes up to it, in one transaction.
    void Checkpoint(std::uint64_t seq, const std::string& tree);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace backend::database
