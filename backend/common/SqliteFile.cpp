/*
 * Wraps a SQLite connection, its statements and its transactions, turning failed calls into
 * SqlError. A Statement is prepared, bound, then stepped, and its columns are read from the row it
 * stands on. A Transaction rolls back when it goes out of scope uncommitted. Statements must be
 * destroyed before their SqliteFile, because sqlite3_close refuses a connection that still has
 * some.
 */
#include "backend/common/SqliteFile.h"

#include <sqlite3.h>

namespace backend::sql {
namespace {

[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
    throw SqlError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

} // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : _db(db) {
    // The size is passed along, so the view needs no terminating NUL. On failure SQLite leaves the
    // statement null, so nothing leaks although the destructor does not run.
    if (sqlite3_prepare_v2(_db, sql.data(), static_cast<int>(sql.size()), &_statement, nullptr) != SQLITE_OK) {
        Fail(_db, "cannot prepare statement");
    }
}

Statement::~Statement() { sqlite3_finalize(_statement); }

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so callers may bind temporaries.
    // Parameters count from 1, whereas result columns count from 0.
    if (sqlite3_bind_text(_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
        Fail(_db, "cannot bind text");
    }
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t number) {
    if (sqlite3_bind_int64(_statement, index, number) != SQLITE_OK) Fail(_db, "cannot bind number");
    return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
    if (sqlite3_bind_blob(_statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
        Fail(_db, "cannot bind blob");
    }
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (sqlite3_bind_null(_statement, index) != SQLITE_OK) Fail(_db, "cannot bind null");
    return *this;
}

// True while a row is ready to read, false once the statement has finished; any other result, such
// as a lock that outlasts the timeout, throws.
bool Statement::Step() {
    int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(_db, "statement failed");
}

void Statement::Run() {
    while (Step()) {
    }
}

// The bound values survive a reset. The return code only repeats the error of the last step, which
// Step has already thrown.
void Statement::Reset() { sqlite3_reset(_statement); }

std::string Statement::Text(int column) const {
    // The text comes before the size, because fetching it may convert the value and change its
    // length. NULL reads as an empty string; IsNull tells the two apart.
    const unsigned char* text = sqlite3_column_text(_statement, column);
    int size = sqlite3_column_bytes(_statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

// Points into SQLite's own memory without a copy, so the view ends with the next Step, Reset or
// destruction of the statement.
std::string_view Statement::TextView(int column) const {
    const unsigned char* text = sqlite3_column_text(_statement, column);
    int size = sqlite3_column_bytes(_statement, column);
    return text ? std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string_view();
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(_statement, column); }

// Ask this before reading the column as text: after a conversion SQLite leaves the reported type
// undefined.
bool Statement::IsNull(int column) const { return sqlite3_column_type(_statement, column) == SQLITE_NULL; }

SqliteFile::SqliteFile(const std::filesystem::path& file, SqliteOptions options) {
    // With the full mutex SQLite serialises calls on the connection; without it the caller must
    // keep to one thread at a time.
    int threading = options.sharedAcrossThreads ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | threading, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle, which holds the message and must be closed. The
        // message is copied first.
        std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        _db = nullptr;
        throw SqlError("cannot open " + file.string() + ": " + message);
    }
    // Waits up to 5 seconds for another connection's lock before reporting the file as busy.
    sqlite3_busy_timeout(_db, 5000);
    // The destructor does not run when a constructor throws, so the connection is closed here.
    try {
        Execute("PRAGMA journal_mode=WAL");
        Execute(options.fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        Execute("PRAGMA foreign_keys=ON");
    } catch (...) {
        sqlite3_close(_db);
        _db = nullptr;
        throw;
    }
}

SqliteFile::~SqliteFile() { sqlite3_close(_db); }

void SqliteFile::Execute(std::string_view sql) {
    // sqlite3_exec needs a terminating NUL, which a view does not promise.
    std::string text(sql);
    char* error = nullptr;
    if (sqlite3_exec(_db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw SqlError("statement failed: " + message);
    }
}

std::int64_t SqliteFile::Changes() const { return sqlite3_changes(_db); }

// IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
// halfway through the work. SQLite does not nest BEGIN, so a second one on the same connection
// throws.
SqliteFile::Transaction::Transaction(SqliteFile& file) : _file(file) { _file.Execute("BEGIN IMMEDIATE"); }

SqliteFile::Transaction::~Transaction() {
    if (!_done) {
        try {
            _file.Execute("ROLLBACK");
        } catch (...) {
            // Nothing more can be done; the open transaction ends with the connection.
        }
    }
}

void SqliteFile::Transaction::Commit() {
    _file.Execute("COMMIT");
    // Set only after COMMIT succeeded; if it throws, the destructor still rolls back.
    _done = true;
}

} // namespace backend::sql
