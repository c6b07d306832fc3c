#include "backend/database/Journal.h"

#include <sqlite3.h>

#include "backend/database/Tree.h"
#include "backend/database/WriteOp.h"

namespace backend::database {

struct Journal::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;

    void Exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "unknown error";
            sqlite3_free(message);
            throw JournalError(std::string("database file: ") + text);
        }
    }
    [[noreturn]] void Fail(const char* what) {
        throw JournalError(std::string("database file: ") + what + ": " + sqlite3_errmsg(db));
    }
    void Rollback() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }
};

Journal::Journal(const std::filesystem::path& file, SyncMode sync) : _impl(std::make_unique<Impl>()) {
    if (sqlite3_open_v2(file.c_str(), &_impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string text = _impl->db ? sqlite3_errmsg(_impl->db) : "cannot open";
        sqlite3_close(_impl->db);
        _impl->db = nullptr;
        throw JournalError("database file " + file.string() + ": " + text);
    }
    sqlite3_busy_timeout(_impl->db, 5000);
    _impl->Exec("PRAGMA journal_mode=WAL");
    _impl->Exec(sync == SyncMode::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    _impl->Exec("CREATE TABLE IF NOT EXISTS snapshot(id INTEGER PRIMARY KEY CHECK (id = 1), seq INTEGER NOT NULL, tree TEXT NOT NULL);"
                "CREATE TABLE IF NOT EXISTS log(seq INTEGER PRIMARY KEY, record TEXT NOT NULL);");
    if (sqlite3_prepare_v2(_impl->db, "INSERT INTO log(seq, record) VALUES(?, ?)", -1, &_impl->insert, nullptr) != SQLITE_OK)
        _impl->Fail("prepare");
}

Journal::~Journal() {
    sqlite3_finalize(_impl->insert);
    sqlite3_close(_impl->db);
}

JournalState Journal::Load() {
    JournalState state;
    Tree tree;
    std::uint64_t snapshotSeq = 0;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_impl->db, "SELECT seq, tree FROM snapshot WHERE id = 1", -1, &stmt, nullptr) != SQLITE_OK)
        _impl->Fail("read snapshot");
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        snapshotSeq = static_cast<std::uint64_t>(sqlite3_column_int64(stmt, 0));
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        std::size_t size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1));
        Json root = Json::parse(text, text + size, nullptr, false);
        if (root.is_discarded()) {
            sqlite3_finalize(stmt);
            throw JournalError("database file: the snapshot is unreadable");
        }
        tree.Replace(std::move(root));
        state.snapshotBytes = size;
    }
    sqlite3_finalize(stmt);
    state.lastSeq = snapshotSeq;

    if (sqlite3_prepare_v2(_impl->db, "SELECT seq, record FROM log WHERE seq > ? ORDER BY seq", -1, &stmt, nullptr) != SQLITE_OK)
        _impl->Fail("read log");
    sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(snapshotSeq));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto seq = static_cast<std::uint64_t>(sqlite3_column_int64(stmt, 0));
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        std::string record(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
        try {
            Apply(tree, FromRecord(record));
        } catch (const std::exception& e) {
            sqlite3_finalize(stmt);
            throw JournalError("database file: write " + std::to_string(seq) + ": " + e.what());
        }
        state.lastSeq = seq;
        state.logBytes += record.size();
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) _impl->Fail("read log");
    state.root = tree.Root();
    return state;
}

void Journal::Append(const std::vector<Record>& records) {
    _impl->Exec("BEGIN");
    for (const auto& r : records) {
        sqlite3_reset(_impl->insert);
        sqlite3_bind_int64(_impl->insert, 1, static_cast<sqlite3_int64>(r.seq));
        sqlite3_bind_text(_impl->insert, 2, r.text.data(), static_cast<int>(r.text.size()), SQLITE_STATIC);
        if (sqlite3_step(_impl->insert) != SQLITE_DONE) {
            std::string error = sqlite3_errmsg(_impl->db);
            sqlite3_reset(_impl->insert);
            _impl->Rollback();
            throw JournalError("database file: write: " + error);
        }
    }
    sqlite3_reset(_impl->insert);
    if (sqlite3_exec(_impl->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string error = sqlite3_errmsg(_impl->db);
        _impl->Rollback();
        throw JournalError("database file: commit: " + error);
    }
}

void Journal::Checkpoint(std::uint64_t seq, const std::string& tree) {
    _impl->Exec("BEGIN");
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(_impl->db, "INSERT OR REPLACE INTO snapshot(id, seq, tree) VALUES(1, ?, ?)", -1, &stmt,
                                 nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(seq));
        sqlite3_bind_text(stmt, 2, tree.data(), static_cast<int>(tree.size()), SQLITE_STATIC);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    if (ok && sqlite3_prepare_v2(_impl->db, "DELETE FROM log WHERE seq <= ?", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(seq));
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_finalize(stmt);
    } else {
        ok = false;
    }
    if (!ok || sqlite3_exec(_impl->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string error = sqlite3_errmsg(_impl->db);
        _impl->Rollback();
        throw JournalError("database file: snapshot: " + error);
    }
}

} // namespace backend::database
