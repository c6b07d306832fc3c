#pragma once
// The database's durable state: the last snapshot of the tree in an SQLite
// file (WAL), the writes acknowledged since in the write log beside it (an
// append-only file, one sync per commit). A file from before the write log
// keeps its writes in the SQLite file's own log table: they are replayed
// first and dropped by the next snapshot. Not thread-safe: after Load the
// committer uses it, one thread at a time (see GroupCommitter).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/database/JsonValue.h"
#include "backend/database/WriteLog.h"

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
    std::uint64_t droppedLogBytes = 0; // an unfinished write a crash left at the log's end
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

    using Record = WriteLog::Record;
    // Commits the records (numbered on from the last one) together: on disk
    // when it returns, unless the sync mode is Normal. Throws JournalError;
    // after a failed write or sync every later Append throws too.
    void Append(const std::vector<Record>& records);
    // Replaces the snapshot with `tree` (text of the stored form) taken after
    // write `seq`, the last one appended, and starts the write log over.
    void Checkpoint(std::uint64_t seq, const std::string& tree);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace backend::database
