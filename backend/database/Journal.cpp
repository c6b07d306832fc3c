/*
 * Rebuilds the database tree from disk and keeps the disk up to date as writes come in. Load
 * carries one running sequence number from the snapshot row through the SQLite log table into the
 * write log, and throws when the SQLite rows have a gap or the write log starts too late. Append
 * touches the write log alone. Checkpoint first moves the SQLite file forward in one transaction
 * and then restarts the write log, an order that Load relies on after a crash. SQLite failures
 * surface as JournalError.
 */
#include "backend/database/Journal.h"

#include <utility>

#include "backend/common/SqliteFile.h"
#include "backend/database/Tree.h"
#include "backend/database/WriteOp.h"

namespace backend::database {

namespace {

// Runs fn; an SQLite failure becomes a JournalError that says what failed.
template <typename Fn>
auto Guarded(const std::string& what, Fn&& fn) {
    // Translates sql::SqlError alone. A JournalError thrown inside fn passes through unchanged, so
    // its text does not get the prefix twice.
    try {
        return fn();
    } catch (const sql::SqlError& e) {
        throw JournalError("database file: " + what + e.what());
    }
}

// "write 3 is missing" or "writes 4 to 9 are missing".
std::string MissingWrites(std::uint64_t first, std::uint64_t last) {
    // Both ends are inclusive. Callers come here after finding a gap, so last is at least first.
    if (first == last) return "write " + std::to_string(first) + " is missing";
    return "writes " + std::to_string(first) + " to " + std::to_string(last) + " are missing";
}

std::unique_ptr<sql::SqliteFile> Open(const std::filesystem::path& file, SyncMode sync) {
    return Guarded("", [&] {
        auto opened = std::make_unique<sql::SqliteFile>(
            file, sql::SqliteOptions{.fullSync = sync == SyncMode::Full, .sharedAcrossThreads = false});
        // The CHECK on id keeps snapshot, head and write_log to one row each, which is why the
        // other statements can address them with id = 1. The script runs on each open, so it has
        // to leave existing tables and rows as they are.
        opened->Execute("CREATE TABLE IF NOT EXISTS snapshot(id INTEGER PRIMARY KEY CHECK (id = 1), seq INTEGER NOT NULL, "
                        "tree TEXT NOT NULL);"
                        "CREATE TABLE IF NOT EXISTS log(seq INTEGER PRIMARY KEY, record TEXT NOT NULL);"
                        "CREATE TABLE IF NOT EXISTS head(id INTEGER PRIMARY KEY CHECK (id = 1), last_seq INTEGER NOT NULL);"
                        "CREATE TABLE IF NOT EXISTS write_log(id INTEGER PRIMARY KEY CHECK (id = 1), base_seq INTEGER NOT NULL);");
        // The number of the newest write the SQLite file holds (in its log
        // table or its snapshot), so that losing the newest rows is noticed
        // too. A file from before it starts from what it holds.
        opened->Execute("INSERT OR IGNORE INTO head(id, last_seq) SELECT 1, MAX(COALESCE((SELECT MAX(seq) FROM log), 0), "
                        "COALESCE((SELECT seq FROM snapshot WHERE id = 1), 0))");
        return opened;
    });
}

// The write log that goes with the file: opened when the file records one,
// created (starting after the file's newest write) when it does not. A log
// file the SQLite file does not record may only be one that a crash left
// before it was recorded, so it holds no writes; one that does hold writes
// belongs to another database file.
WriteLog OpenWriteLog(sql::SqliteFile& file, const std::filesystem::path& path, bool sync, std::uint64_t& dropped) {
    const auto logPath = WriteLog::PathFor(path);
    // Only the presence of the row matters here; its base_seq is not compared with the log. This
    // is also the one branch that sets dropped, so after a newly created log the caller's value
    // stays.
    if (file.Prepare("SELECT base_seq FROM write_log WHERE id = 1").Step()) {
        WriteLog::Contents contents;
        WriteLog log = WriteLog::Open(logPath, sync, contents);
        dropped = contents.droppedBytes;
        return log;
    }
    std::error_code ec;
    if (std::filesystem::exists(logPath, ec)) {
        WriteLog::Contents found;
        bool holdsWrites = false;
        try {
            // The returned log is discarded at once; just the contents are wanted, to see whether
            // the file holds writes.
            WriteLog::Open(logPath, sync, found);
            holdsWrites = !found.records.empty();
        } catch (const JournalError&) {
            // A header a crash cut short: nothing was ever appended.
        }
        // With a base of 10 and three records the message names writes 11 to 13.
        if (holdsWrites)
            throw JournalError("database file: the write log " + logPath.filename().string() + " holds writes " +
                               std::to_string(found.base + 1) + " to " +
                               std::to_string(found.base + found.records.size()) +
                               " that this database file does not know of (is it another shop's file?)");
    }
    // Numbering continues from the SQLite file: if head says 57, the new log starts after 57 and
    // its first write is 58.
    auto head = file.Prepare("SELECT last_seq FROM head WHERE id = 1");
    const std::uint64_t base = head.Step() ? static_cast<std::uint64_t>(head.Int(0)) : 0;
    WriteLog log = WriteLog::Create(logPath, sync, base);
    // Recorded only once the log file exists. A crash between the two steps leaves an empty
    // unrecorded log, which the next open accepts and replaces; the reverse order would leave a
    // row that points to a log never created.
    file.Prepare("INSERT INTO write_log(id, base_seq) VALUES(1, ?)").Bind(1, static_cast<std::int64_t>(base)).Run();
    return log;
}

} // namespace

// The member order matters: members are initialized as declared, and the initializer of log reads
// file and writes droppedAtOpen. Were droppedAtOpen declared after log, its own initializer would
// reset the count to 0.
struct Journal::Impl {
    Impl(std::unique_ptr<sql::SqliteFile> opened, const std::filesystem::path& path, SyncMode sync)
        : file(std::move(opened)),
          logPath(WriteLog::PathFor(path)),
          log(Guarded("", [&] { return OpenWriteLog(*file, path, sync == SyncMode::Full, droppedAtOpen); })) {}

    std::unique_ptr<sql::SqliteFile> file;
    std::filesystem::path logPath;
    std::uint64_t droppedAtOpen = 0; // cleared when the log was opened
    WriteLog log;
};

Journal::Journal(const std::filesystem::path& file, SyncMode sync)
    : _impl(std::make_unique<Impl>(Open(file, sync), file, sync)) {}

Journal::~Journal() = default;

// lastSeq is the running position through all three sources. With no snapshot it starts at 0, so
// the first write expected is 1.
JournalState Journal::Load() {
    return Guarded("", [this] {
        JournalState state;
        Tree tree;
        std::uint64_t snapshotSeq = 0;
        {
            auto snapshot = _impl->file->Prepare("SELECT seq, tree FROM snapshot WHERE id = 1");
            if (snapshot.Step()) {
                snapshotSeq = static_cast<std::uint64_t>(snapshot.Int(0));
                // A view, not a copy, so the text is parsed and measured while the statement still
                // stands on its row.
                std::string_view text = snapshot.TextView(1);
                Json root = Json::parse(text.begin(), text.end(), nullptr, false);
                if (root.is_discarded()) throw JournalError("database file: the snapshot is unreadable");
                tree.Replace(std::move(root));
                state.snapshotBytes = text.size();
            }
        }
        state.lastSeq = snapshotSeq;

        // ORDER BY is needed by the gap check below, which compares each row with the one applied
        // before it.
        auto log = _impl->file->Prepare("SELECT seq, record FROM log WHERE seq > ? ORDER BY seq");
        log.Bind(1, static_cast<std::int64_t>(snapshotSeq));
        while (log.Step()) {
            auto seq = static_cast<std::uint64_t>(log.Int(0));
            // With lastSeq at 12 and a row numbered 15, the error names writes 13 to 14.
            if (seq != state.lastSeq + 1) {
                throw JournalError("database file: " + MissingWrites(state.lastSeq + 1, seq - 1) +
                                   " (the journal goes from write " + std::to_string(state.lastSeq) + " to " +
                                   std::to_string(seq) + ")");
            }
            std::string record = log.Text(1);
            try {
                Apply(tree, FromRecord(record));
            } catch (const std::exception& e) {
                throw JournalError("database file: write " + std::to_string(seq) + ": " + e.what());
            }
            state.lastSeq = seq;
            state.logBytes += record.size();
        }
        auto head = _impl->file->Prepare("SELECT last_seq FROM head WHERE id = 1");
        if (!head.Step()) throw JournalError("database file: the record of the newest write is missing");
        auto newest = static_cast<std::uint64_t>(head.Int(0));
        // Catches a lost tail, which the gap check cannot see because no later row follows it. If
        // head says 20 and the rows end at 17, writes 18 to 20 are reported.
        if (newest > state.lastSeq) {
            throw JournalError("database file: " + MissingWrites(state.lastSeq + 1, newest) + " (the newest write was " +
                               std::to_string(newest) + ")");
        }
        if (newest < state.lastSeq) {
            throw JournalError("database file: the record of the newest write says " + std::to_string(newest) +
                               " but the journal goes to " + std::to_string(state.lastSeq));
        }

        WriteLog::Contents contents;
        // A second, temporary opening to read the records; the log kept in Impl stays the one for
        // appending. The dropped bytes reported below come from the opening in the constructor,
        // not from this one.
        WriteLog::Open(_impl->logPath, true, contents);
        // Right after a checkpoint base equals lastSeq. A base of 40 over a lastSeq of 35 means
        // writes 36 to 40 are in neither place.
        if (contents.base > state.lastSeq) {
            throw JournalError("database file: " + MissingWrites(state.lastSeq + 1, contents.base) +
                               " (the write log starts after write " + std::to_string(contents.base) + ")");
        }
        // A log that starts earlier is one a crash kept from being replaced
        // after its snapshot: the writes the snapshot holds are skipped.
        for (const auto& record : contents.records) {
            if (record.seq <= state.lastSeq) continue;
            try {
                Apply(tree, FromRecord(record.text));
            } catch (const std::exception& e) {
                throw JournalError("database file: write " + std::to_string(record.seq) + ": " + e.what());
            }
            state.lastSeq = record.seq;
            state.logBytes += record.text.size();
        }
        // Handed over once: a second Load reports 0.
        state.droppedLogBytes = std::exchange(_impl->droppedAtOpen, 0);
        state.root = tree.Root();
        return state;
    });
}

// The head row is not moved here, so between checkpoints it names the newest write of the SQLite
// part only, and Load compares it before reading the write log.
void Journal::Append(const std::vector<Record>& records) {
    _impl->log.Append(records);
}

void Journal::Checkpoint(std::uint64_t seq, const std::string& tree) {
    // The tree text must contain every appended write, since the log is restarted at seq.
    // Accepting 90 while the last write is 92 would throw away 91 and 92.
    if (seq != _impl->log.LastSeq()) {
        throw JournalError("database file: snapshot: it is taken after write " + std::to_string(seq) +
                           " but the last write is " + std::to_string(_impl->log.LastSeq()));
    }
    Guarded("snapshot: ", [&] {
        // The four statements must land together. A snapshot at 60 beside a head still at 40, for
        // example, would make the next Load refuse the file.
        sql::SqliteFile::Transaction transaction(*_impl->file);
        _impl->file->Prepare("INSERT OR REPLACE INTO snapshot(id, seq, tree) VALUES(1, ?, ?)")
            .Bind(1, static_cast<std::int64_t>(seq))
            .Bind(2, tree)
            .Run();
        _impl->file->Prepare("DELETE FROM log WHERE seq <= ?").Bind(1, static_cast<std::int64_t>(seq)).Run();
        _impl->file->Prepare("UPDATE head SET last_seq = ? WHERE id = 1").Bind(1, static_cast<std::int64_t>(seq)).Run();
        _impl->file->Prepare("UPDATE write_log SET base_seq = ? WHERE id = 1")
            .Bind(1, static_cast<std::int64_t>(seq))
            .Run();
        transaction.Commit();
    });
    // Must follow the commit. A crash before this line leaves a snapshot at 50 beside a log of,
    // say, 31 to 50, which Load skips; restarting first would lose those writes if the commit then
    // failed.
    _impl->log.Restart(seq);
}

} // namespace backend::database
