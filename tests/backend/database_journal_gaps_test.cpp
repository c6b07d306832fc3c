// The journal notices writes that went missing from its file: a row taken
// out of the middle, the newest rows, or the snapshot the rows build on.

#include <gtest/gtest.h>

#include <string>

#include "backend/database/Journal.h"
#include "backend/database/WriteOp.h"
#include "backend/common/SqliteFile.h"
#include "tests/backend/journal_test_support.h"
#include "tests/support/TempDir.h"

namespace backend::database {
namespace {

using journaltest::LoadFailure;

// Write n sets Note/n<n> to the number n, so Write(3) makes Note.n3 equal 3 and a test can tell
// from the loaded tree which writes were replayed.
Journal::Record Write(std::uint64_t seq) {
    return {seq, ToRecord(WriteOp::Set({"Note", "n" + std::to_string(seq)}, Json(static_cast<int>(seq))))};
}

// Five writes in the SQLite file's own log table, as files from before the
// write log hold them.
void WriteFive(const std::filesystem::path& file) {
    sql::SqliteFile old(file);
    // The head row says that the last write was 5. Without it, a log that lost its newest rows
    // would look just like a shorter one.
    old.Execute("CREATE TABLE log(seq INTEGER PRIMARY KEY, record TEXT NOT NULL);"
                "CREATE TABLE head(id INTEGER PRIMARY KEY CHECK (id = 1), last_seq INTEGER NOT NULL);"
                "INSERT INTO head VALUES(1, 5);");
    for (std::uint64_t seq = 1; seq <= 5; ++seq) {
        old.Prepare("INSERT INTO log(seq, record) VALUES(?, ?)")
            .Bind(1, static_cast<std::int64_t>(seq))
            .Bind(2, Write(seq).text)
            .Run();
    }
}

// Changes the file behind the journal's back: deleting log rows leaves the head row at 5, and the
// difference is what Load has to notice.
void Tamper(const std::filesystem::path& file, const std::string& sql) {
    sql::SqliteFile raw(file);
    raw.Execute(sql);
}

TEST(JournalGapsTest, AnIntactJournalLoadsEveryWrite) {
    testsupport::TempDir dir;
    const auto file = dir / "database.sqlite";
    WriteFive(file);
    Journal journal(file, SyncMode::Full);
    JournalState state = journal.Load();
    EXPECT_EQ(state.lastSeq, 5u);
    EXPECT_EQ(state.root["Note"]["n3"], 3);
    // The snapshot covers writes 1 to 5, so write 6 follows it without a gap.
    journal.Checkpoint(5, state.root.dump());
    journal.Append({Write(6)});
    EXPECT_EQ(LoadFailure(file), "");
}

TEST(JournalGapsTest, MissingWritesAreNamed) {
    struct Case {
        const char* what;
        const char* sql;
        const char* message;
    };
    // Nothing is covered by a snapshot here, so writes 1 to 5 are all expected. With rows 4 and 5
    // deleted, 1 to 3 remain and the message names 4 to 5.
    const Case cases[] = {
        {"a row from the middle", "DELETE FROM log WHERE seq = 3", "write 3 is missing"},
        {"the newest row", "DELETE FROM log WHERE seq = 5", "write 5 is missing"},
        {"the newest commit", "DELETE FROM log WHERE seq >= 4", "writes 4 to 5 are missing"},
        {"the first row", "DELETE FROM log WHERE seq = 1", "write 1 is missing"},
        {"every row", "DELETE FROM log", "writes 1 to 5 are missing"},
    };
    for (const Case& c : cases) {
        // A new directory for each case, since the damage stays in the file.
        testsupport::TempDir dir;
        const auto file = dir / "database.sqlite";
        WriteFive(file);
        Tamper(file, c.sql);
        std::string failure = LoadFailure(file);
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.what << ": " << failure;
        EXPECT_EQ(LoadFailure(file), failure) << c.what << ": opening again must not paper over it";
    }
}

TEST(JournalGapsTest, ALostSnapshotIsNoticedThroughTheWritesAfterIt) {
    testsupport::TempDir dir;
    const auto file = dir / "database.sqlite";
    {
        // The inner block closes the journal before the file is tampered with.
        Journal journal(file, SyncMode::Full);
        journal.Append({Write(1), Write(2)});
        journal.Checkpoint(2, R"({"Note":{"n1":1,"n2":2}})");
        journal.Append({Write(3)});
    }
    Tamper(file, "DELETE FROM snapshot");
    std::string failure = LoadFailure(file);
    // Write 3 is still in the log, but nothing holds writes 1 and 2 any more, so its number gives
    // the loss away.
    EXPECT_NE(failure.find("writes 1 to 2 are missing"), std::string::npos) << failure;
}

} // namespace
} // namespace backend::database
