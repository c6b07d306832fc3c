#pragma once
// A small handle on one SQLite database file, shared by the parts of the
// backend that keep their own file in the data directory (the database's
// journal, accounts, file metadata, id counter, analytics). Opened in WAL
// mode, by default with synchronous=FULL, so a committed transaction is on
// disk when Commit returns. SQLite itself stays out of this header.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace backend::sql {

struct SqlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, as in SQL's "?".
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, std::int64_t number);
    Statement& BindBlob(int index, std::string_view bytes);
    Statement& BindNull(int index);

    bool Step();  // true while a row is there; throws SqlError on failure
    void Run();   // steps to the end
    void Reset(); // ready to run again; the bound values stay

    // Columns are numbered from 0.
    std::string Text(int column) const;
    std::string_view TextView(int column) const; // valid until the next Step or Reset
    std::int64_t Int(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3* _db;
    sqlite3_stmt* _statement = nullptr;
};

struct SqliteOptions {
    // FULL: a commit is on disk when it returns; NORMAL: a power cut may lose
    // the last commits, never the file.
    bool fullSync = true;
    // Whether SQLite serializes calls from several threads on this handle;
    // false for a file only one thread ever uses.
    bool sharedAcrossThreads = true;
};

class SqliteFile {
public:
    // Creates the file when missing; throws SqlError.
    explicit SqliteFile(const std::filesystem::path& file, SqliteOptions options = {});
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    void Execute(std::string_view sql); // statements without parameters
    Statement Prepare(std::string_view sql) { return Statement(_db, sql); }
    std::int64_t Changes() const;       // rows touched by the last statement

    // BEGIN IMMEDIATE on creation; rolled back unless committed.
    class Transaction {
    public:
        explicit Transaction(SqliteFile& file);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit();

    private:
        SqliteFile& _file;
        bool _done = false;
    };

private:
    sqlite3* _db = nullptr;
};

} // namespace backend::sql
