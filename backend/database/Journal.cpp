/*
 * Keeps the tree in SQLite as one snapshot row, a log of numbered writes after it and a head row
 * with the newest number. Load starts from the snapshot, replays the log in order and refuses a
 * file whose numbers have a gap or disagree with the head. Append adds log rows and moves the head
 * in one transaction; Checkpoint swaps the snapshot and trims the log in another. SQLite failures
 * reach the caller as JournalError.
 */
#include "backend/database/Journal.h"

#include "backend/common/SqliteFile.h"
#include "backend/database/Tree.h"
#include "backend/database/WriteOp.h"

namespace backend::database {

namespace {

// Runs fn; an SQLite failure becomes a JournalError that says what failed.
template <typename Fn>
auto Guarded(const std::string& what, Fn&& fn) {
    // Only SqlError is translated, so a JournalError thrown inside fn, as Load does, passes
    // through with its own text.
    try {
        return fn();
    } catch (const sql::SqlError& e) {
        throw JournalError("database file: " + what + e.what());
    }
}

// "write 3 is missing" or "writes 4 to 9 are missing".
std::string MissingWrites(std::uint64_t first, std::uint64_t last) {
    if (first == last) return "write " + std::to_string(first) + " is missing";
    return "writes " + std::to_string(first) + " to " + std::to_string(last) + " are missing";
}

// Safe to run on each start: tables are created only when missing, and the head row is filled in
// only when there is none. With a snapshot at 6 and log rows up to 9 it starts at 9; in a new file
// it starts at 0.
std::unique_ptr<sql::SqliteFile> Open(const std::filesystem::path& file, SyncMode sync) {
    return Guarded("", [&] {
        auto opened = std::make_unique<sql::SqliteFile>(
            file, sql::SqliteOptions{.fullSync = sync == SyncMode::Full, .sharedAcrossThreads = false});
        // The CHECK on id holds snapshot and head to a single row each, which is why the other
        // statements name id 1 directly.
        opened->Execute("CREATE TABLE IF NOT EXISTS snapshot(id INTEGER PRIMARY KEY CHECK (id = 1), seq INTEGER NOT NULL, "
                        "tree TEXT NOT NULL);"
                        "CREATE TABLE IF NOT EXISTS log(seq INTEGER PRIMARY KEY, record TEXT NOT NULL);"
                        "CREATE TABLE IF NOT EXISTS head(id INTEGER PRIMARY KEY CHECK (id = 1), last_seq INTEGER NOT NULL);");
        // The newest write's number, kept beside the writes so that losing the
        // newest rows is noticed too. A file from before it starts from what it holds.
        opened->Execute("INSERT OR IGNORE INTO head(id, last_seq) SELECT 1, MAX(COALESCE((SELECT MAX(seq) FROM log), 0), "
                        "COALESCE((SELECT seq FROM snapshot WHERE id = 1), 0))");
        return opened;
    });
}

} // namespace

struct Journal::Impl {
    explicit Impl(std::unique_ptr<sql::SqliteFile> opened)
        : file(std::move(opened)),
          insert(Guarded("", [this] { return file->Prepare("INSERT INTO log(seq, record) VALUES(?, ?)"); })),
          head(Guarded("", [this] { return file->Prepare("UPDATE head SET last_seq = ? WHERE id = 1"); })) {}

    // Declared before the two statements, so it is opened before they are prepared on it and
    // closed after they are destroyed.
    std::unique_ptr<sql::SqliteFile> file;
    sql::Statement insert;
    sql::Statement head; // records the number of the newest write
};

Journal::Journal(const std::filesystem::path& file, SyncMode sync)
    : _impl(std::make_unique<Impl>(Open(file, sync))) {}

Journal::~Journal() = default;

JournalState Journal::Load() {
    return Guarded("", [this] {
        JournalState state;
        Tree tree;
        std::uint64_t snapshotSeq = 0;
        {
            auto snapshot = _impl->file->Prepare("SELECT seq, tree FROM snapshot WHERE id = 1");
            if (snapshot.Step()) {
                snapshotSeq = static_cast<std::uint64_t>(snapshot.Int(0));
                std::string_view text = snapshot.TextView(1);
                // The last argument turns parse exceptions off; bad text gives a discarded value,
                // which the next line turns into a JournalError. Parsing finishes while the row is
                // current, as TextView requires.
                Json root = Json::parse(text.begin(), text.end(), nullptr, false);
                if (root.is_discarded()) throw JournalError("database file: the snapshot is unreadable");
                tree.Replace(std::move(root));
                state.snapshotBytes = text.size();
            }
        }
        // Without a snapshot this is 0, so the first log row must be write 1.
        state.lastSeq = snapshotSeq;

        auto log = _impl->file->Prepare("SELECT seq, record FROM log WHERE seq > ? ORDER BY seq");
        log.Bind(1, static_cast<std::int64_t>(snapshotSeq));
        while (log.Step()) {
            auto seq = static_cast<std::uint64_t>(log.Int(0));
            // Each row must follow the one before it, because replaying past a gap would build a
            // tree that never existed. After write 5, a row numbered 7 fails with "write 6 is
            // missing".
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
            // Counts record text only, the same measure Engine::Write adds to, so the checkpoint
            // limit carries on across a restart.
            state.logBytes += record.size();
        }
        // Gaps inside the log are caught above, but rows lost from its end leave none. If the rows
        // stop at 8 and the head says 10, writes 9 to 10 are reported missing. A head lower than
        // the log is refused too, since Append moves both together.
        auto head = _impl->file->Prepare("SELECT last_seq FROM head WHERE id = 1");
        if (!head.Step()) throw JournalError("database file: the record of the newest write is missing");
        auto newest = static_cast<std::uint64_t>(head.Int(0));
        if (newest > state.lastSeq) {
            throw JournalError("database file: " + MissingWrites(state.lastSeq + 1, newest) + " (the newest write was " +
                               std::to_string(newest) + ")");
        }
        if (newest < state.lastSeq) {
            throw JournalError("database file: the record of the newest write says " + std::to_string(newest) +
                               " but the journal goes to " + std::to_string(state.lastSeq));
        }
        state.root = tree.Root();
        return state;
    });
}

void Journal::Append(const std::vector<Record>& records) {
    Guarded("write: ", [&] {
        // If anything below throws, the destructor rolls back, so neither a part of the records
        // nor a head without its rows is kept.
        sql::SqliteFile::Transaction transaction(*_impl->file);
        for (const auto& r : records) {
            // The prepared statement is used again for every record, and SQLite takes new bindings
            // only after a reset, also when an earlier run failed midway.
            _impl->insert.Reset();
            _impl->insert.Bind(1, static_cast<std::int64_t>(r.seq)).Bind(2, r.text).Run();
        }
        _impl->insert.Reset();
        // The last record is taken as the newest, so callers must pass records in ascending order.
        // An empty list leaves the head as it was.
        if (!records.empty()) {
            _impl->head.Reset();
            _impl->head.Bind(1, static_cast<std::int64_t>(records.back().seq)).Run();
            _impl->head.Reset();
        }
        transaction.Commit();
    });
}

// Records up to seq must have been appended before this call; otherwise the snapshot would be
// ahead of the head and Load would refuse the file. The head needs no change here, as it already
// counts those writes.
void Journal::Checkpoint(std::uint64_t seq, const std::string& tree) {
    Guarded("snapshot: ", [&] {
        sql::SqliteFile::Transaction transaction(*_impl->file);
        _impl->file->Prepare("INSERT OR REPLACE INTO snapshot(id, seq, tree) VALUES(1, ?, ?)")
            .Bind(1, static_cast<std::int64_t>(seq))
            .Bind(2, tree)
            .Run();
        // With log rows 5 to 9 and seq 8, only row 9 stays. Sharing the transaction with the new
        // snapshot means a crash leaves either the old snapshot with its full log or the new one
        // with the rest.
        _impl->file->Prepare("DELETE FROM log WHERE seq <= ?").Bind(1, static_cast<std::int64_t>(seq)).Run();
        transaction.Commit();
    });
}

} // namespace backend::database
