/*
 * Exercises the journal directly, without a server: append records, store a snapshot, reopen and
 * load. Loading must give the snapshot with the later writes applied on top, and the number of the
 * last write. The other tests cover a file that SQLite cannot read and a batch that breaks the
 * rule of unique sequence numbers.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "backend/database/Journal.h"
#include "backend/database/WriteOp.h"
#include "tests/support/TempDir.h"

namespace backend::database {
namespace {

using testsupport::TempDir;

// The path must parse, as the result is dereferenced unchecked. A null value makes a record that
// deletes the path.
std::string SetRecord(const char* path, Json value) {
    return ToRecord(WriteOp::Set(*ParsePath(path), std::move(value)));
}

TEST(JournalTest, LoadsTheSnapshotAndReplaysTheWritesAfterIt) {
    TempDir dir;
    const auto file = dir.Path() / kDatabaseFileName;
    {
        Journal journal(file, SyncMode::Full);
        EXPECT_EQ(journal.Load().lastSeq, 0u);
        journal.Append({{1, SetRecord("/a", 1)}, {2, SetRecord("/b", 2)}});
        journal.Checkpoint(2, R"({"a":1,"b":2})");
        // Write 3 removes /b, which exists only through the snapshot, so the result shows that the
        // log is applied after it.
        journal.Append({{3, SetRecord("/b", nullptr)}, {4, SetRecord("/c/d", "x")}});
    }
    Journal reopened(file, SyncMode::Normal);
    JournalState state = reopened.Load();
    EXPECT_EQ(state.root, Json::parse(R"({"a":1,"c":{"d":"x"}})"));
    EXPECT_EQ(state.lastSeq, 4u);
    // Writes 3 and 4 came after the snapshot, so the log is not empty.
    EXPECT_GT(state.logBytes, 0u);
}

// The file opens (SQLite reads nothing at open) and fails at the first
// statement; the handle must not outlive the refusal (the sanitizer's leak
// check fails the run otherwise).
TEST(JournalTest, AFileThatIsNoDatabaseIsRefusedWithoutLeakingItsHandle) {
    TempDir dir;
    const auto file = dir.Path() / kDatabaseFileName;
    std::ofstream(file) << std::string(4096, 'x');
    try {
        Journal journal(file, SyncMode::Full);
        ADD_FAILURE() << "a file that is no database was opened";
    } catch (const JournalError& e) {
        EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
}

TEST(JournalTest, AWriteThatReusesASequenceNumberIsRefusedAndLeavesTheRest) {
    TempDir dir;
    Journal journal(dir.Path() / kDatabaseFileName, SyncMode::Full);
    journal.Append({{1, SetRecord("/a", 1)}});
    // Number 1 is already taken, so the whole batch fails, including the valid write 2 ahead of
    // it. The next line can therefore use 2 again, and /b never shows up.
    EXPECT_THROW(journal.Append({{2, SetRecord("/b", 2)}, {1, SetRecord("/c", 3)}}), JournalError);
    journal.Append({{2, SetRecord("/d", 4)}});
    EXPECT_EQ(journal.Load().root, Json::parse(R"({"a":1,"d":4})"));
}

} // namespace
} // namespace backend::database
