// The write log beside the SQLite file: what a crash leaves at its end is
// dropped and the acknowledged writes before it kept, a snapshot starts it
// over (also when a crash came between the two), a file from before the log
// still loads, and a log that cannot grow refuses every later write.

#include <signal.h>
#include <sys/resource.h>

#include <fstream>

#include <gtest/gtest.h>

#include "backend/common/SqliteFile.h"
#include "backend/database/Engine.h"
#include "backend/database/Journal.h"
#include "backend/database/WriteOp.h"
#include "database_stream_support.h"
#include "tests/backend/journal_test_support.h"
#include "tests/support/TempDir.h"

namespace backend::database {
namespace {

using journaltest::LoadFailure;

using testsupport::TempDir;

Journal::Record Note(std::uint64_t seq, Json value) {
    return {seq, ToRecord(WriteOp::Set({"Note", "n" + std::to_string(seq)}, std::move(value)))};
}
Journal::Record Note(std::uint64_t seq) {
    return Note(seq, static_cast<int>(seq));
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string data(std::filesystem::file_size(file), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    return data;
}

void Overwrite(const std::filesystem::path& file, std::uint64_t offset, const std::string& bytes) {
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Three writes, each in a commit of its own; returns where each frame starts
// and where the last one ends.
std::vector<std::uint64_t> WriteThree(const std::filesystem::path& file) {
    Journal journal(file, SyncMode::Full);
    std::vector<std::uint64_t> starts;
    std::uint64_t at = WriteLog::kHeaderBytes;
    for (std::uint64_t seq = 1; seq <= 3; ++seq) {
        auto record = Note(seq);
        starts.push_back(at);
        at += 16 + record.text.size();
        journal.Append({record});
    }
    starts.push_back(at);
    return starts;
}

TEST(WriteLogTest, AnUnfinishedLastWriteIsDroppedAndTheOnesBeforeItKept) {
    struct Case {
        const char* what;
        int frame;               // the frame that is damaged (0-based)
        std::uint64_t offset;    // from the frame's start
        std::string bytes;
        std::uint64_t kept;
    };
    const Case cases[] = {
        {"the last frame's second half never written", 2, 20, std::string(40, '\0'), 2},
        {"a byte of the last frame's payload changed", 2, 18, "#", 2},
        {"the last frame's length beyond the file", 2, 0, std::string("\xff\xff\xff\x0f", 4), 2},
        {"the last frame's number changed", 2, 8, "\x07", 2},
        {"half a frame after the last whole one", 3, 0, std::string("\x30\0\0\0\x12\x34", 6), 3},
        {"the middle frame torn: nothing after it counts", 1, 30, std::string(8, '\0'), 1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto file = dir / "database.sqlite";
        auto starts = WriteThree(file);
        Overwrite(WriteLog::PathFor(file), starts[c.frame] + c.offset, c.bytes);

        Journal journal(file, SyncMode::Full);
        JournalState state = journal.Load();
        EXPECT_EQ(state.lastSeq, c.kept) << c.what;
        EXPECT_EQ(state.root["Note"].size(), c.kept) << c.what;
        EXPECT_GT(state.droppedLogBytes, 0u) << c.what;

        // The next write (as long as the torn one, so that a frame left
        // behind it would line up) goes where the torn one was, and stays.
        journal.Append({Note(c.kept + 1, 9)});
        JournalState again = Journal(file, SyncMode::Full).Load();
        EXPECT_EQ(again.lastSeq, c.kept + 1) << c.what;
        EXPECT_EQ(again.root["Note"]["n" + std::to_string(c.kept + 1)], 9) << c.what;
    }
}

TEST(WriteLogTest, AnIntactLogDropsNothing) {
    TempDir dir;
    const auto file = dir / "database.sqlite";
    WriteThree(file);
    JournalState state = Journal(file, SyncMode::Full).Load();
    EXPECT_EQ(state.lastSeq, 3u);
    EXPECT_EQ(state.droppedLogBytes, 0u);
}

TEST(WriteLogTest, WritesOutOfOrderAreRefusedWithoutBreakingTheLog) {
    TempDir dir;
    const auto file = dir / "database.sqlite";
    Journal journal(file, SyncMode::Full);
    journal.Append({Note(1)});
    EXPECT_THROW(journal.Append({Note(3)}), JournalError);
    EXPECT_THROW(journal.Append({Note(2), Note(2)}), JournalError);
    journal.Append({Note(2), Note(3)});
    EXPECT_EQ(journal.Load().lastSeq, 3u);
}

TEST(WriteLogTest, ASnapshotStartsTheLogOver) {
    TempDir dir;
    const auto file = dir / "database.sqlite";
    {
        Journal journal(file, SyncMode::Full);
        journal.Append({Note(1), Note(2)});
        journal.Checkpoint(2, R"({"Note":{"n1":1,"n2":2}})");
        journal.Append({Note(3)});
        EXPECT_THROW(journal.Checkpoint(2, "{}"), JournalError) << "write 3 would be lost";
    }
    Journal reopened(file, SyncMode::Full);
    JournalState state = reopened.Load();
    EXPECT_EQ(state.lastSeq, 3u);
    EXPECT_EQ(state.root, Json::parse(R"({"Note":{"n1":1,"n2":2,"n3":3}})"));
    EXPECT_EQ(state.logBytes, Note(3).text.size()) << "only the write after the snapshot is in the log";
    // The old log's frames are gone with it.
    EXPECT_EQ(ReadFile(WriteLog::PathFor(file)).find("n1"), std::string::npos);
}

// The snapshot is committed, then the log replaced: a crash between the two
// leaves the old log, whose writes the snapshot already holds.
TEST(WriteLogTest, ACrashBetweenSnapshotAndNewLogLosesNothing) {
    TempDir dir;
    const auto file = dir / "database.sqlite";
    const auto log = WriteLog::PathFor(file);
    {
        Journal journal(file, SyncMode::Full);
        journal.Append({Note(1), Note(2)});
        std::filesystem::copy_file(log, dir / "old-log");
        journal.Checkpoint(2, R"({"Note":{"n1":1,"n2":2}})");
    }
    std::filesystem::copy_file(dir / "old-log", log, std::filesystem::copy_options::overwrite_existing);
    {
        Journal journal(file, SyncMode::Full);
        JournalState state = journal.Load();
        EXPECT_EQ(state.lastSeq, 2u);
        EXPECT_EQ(state.logBytes, 0u);
        journal.Append({Note(3)});
    }
    JournalState state = Journal(file, SyncMode::Full).Load();
    EXPECT_EQ(state.root, Json::parse(R"({"Note":{"n1":1,"n2":2,"n3":3}})"));
}

TEST(WriteLogTest, AMissingOrForeignLogIsRefused) {
    {
        TempDir dir;
        const auto file = dir / "database.sqlite";
        WriteThree(file);
        std::filesystem::remove(WriteLog::PathFor(file));
        std::string failure = LoadFailure(file);
        EXPECT_NE(failure.find("database.sqlite-writes: the file is missing"), std::string::npos) << failure;
        EXPECT_FALSE(std::filesystem::exists(WriteLog::PathFor(file))) << "a new log would hide the loss";
    }
    {
        // The SQLite file lost: a new, empty one must not take over the writes.
        TempDir dir;
        const auto file = dir / "database.sqlite";
        WriteThree(file);
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
        std::string failure = LoadFailure(file);
        EXPECT_NE(failure.find("holds writes 1 to 3"), std::string::npos) << failure;
    }
    {
        TempDir dir;
        const auto file = dir / "database.sqlite";
        WriteThree(file);
        Overwrite(WriteLog::PathFor(file), 0, "junk");
        std::string failure = LoadFailure(file);
        EXPECT_NE(failure.find("no write log"), std::string::npos) << failure;
    }
}

// A file written before the write log: its writes are in the SQLite file's
// log table. They load first; new writes go to the write log; the next
// snapshot folds both in.
TEST(WriteLogTest, AFileFromBeforeTheWriteLogLoadsAndCarriesOn) {
    TempDir dir;
    const auto file = dir / "database.sqlite";
    {
        sql::SqliteFile old(file);
        old.Execute("CREATE TABLE snapshot(id INTEGER PRIMARY KEY CHECK (id = 1), seq INTEGER NOT NULL, tree TEXT NOT NULL);"
                    "CREATE TABLE log(seq INTEGER PRIMARY KEY, record TEXT NOT NULL);"
                    "CREATE TABLE head(id INTEGER PRIMARY KEY CHECK (id = 1), last_seq INTEGER NOT NULL);"
                    "INSERT INTO snapshot VALUES(1, 1, '{\"Note\":{\"n1\":1}}');"
                    "INSERT INTO head VALUES(1, 3);");
        for (std::uint64_t seq : {2, 3}) {
            old.Prepare("INSERT INTO log(seq, record) VALUES(?, ?)")
                .Bind(1, static_cast<std::int64_t>(seq))
                .Bind(2, Note(seq).text)
                .Run();
        }
    }
    const Json three = Json::parse(R"({"Note":{"n1":1,"n2":2,"n3":3}})");
    {
        Journal journal(file, SyncMode::Full);
        JournalState state = journal.Load();
        EXPECT_EQ(state.lastSeq, 3u);
        EXPECT_EQ(state.root, three);
        EXPECT_THROW(journal.Append({Note(3)}), JournalError) << "numbers go on from the old log";
        journal.Append({Note(4)});
    }
    Json four = three;
    four["Note"]["n4"] = 4;
    {
        Journal journal(file, SyncMode::Full);
        EXPECT_EQ(journal.Load().root, four);
        journal.Checkpoint(4, four.dump());
    }
    sql::SqliteFile raw(file);
    EXPECT_FALSE(raw.Prepare("SELECT 1 FROM log").Step()) << "the snapshot holds the old log's writes";
    JournalState state = Journal(file, SyncMode::Full).Load();
    EXPECT_EQ(state.root, four);
    EXPECT_EQ(state.lastSeq, 4u);
}

// A write is answered only once it is in the log file: whether it was
// committed on the engine's own thread (alone in its turn) or by the
// committer (several in a turn, or more while a commit runs).
TEST(WriteLogTest, TheEngineAnswersAWriteOnlyOnceItIsInTheLog) {
    for (int perTurn : {1, 5}) {
        TempDir dir;
        streamtest::Loop loop;
        EngineOptions options;
        options.file = dir / "database.sqlite";
        options.post = [&](std::function<void()> fn) { loop.Post(std::move(fn)); };
        Engine engine(std::move(options));
        int answered = 0;
        int next = 0;
        for (int turn = 0; turn < 4; ++turn) {
            for (int i = 0; i < perTurn; ++i, ++next) {
                const std::string value = "value-" + std::to_string(next);
                engine.Write(WriteOp::Set({"w", std::to_string(next)}, value));
                engine.After([&, value](bool durable) {
                    EXPECT_TRUE(durable);
                    EXPECT_NE(ReadFile(WriteLog::PathFor(dir / "database.sqlite")).find(value), std::string::npos)
                        << value << " was answered before it was in the log (" << perTurn << " a turn)";
                    ++answered;
                });
            }
            ASSERT_TRUE(loop.RunUntil([&] { return answered == next; })) << perTurn;
        }
    }
}

// RLIMIT_FSIZE makes growing the file fail (EFBIG) as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &_saved);
        _oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &_saved);
        signal(SIGXFSZ, _oldHandler);
    }

private:
    rlimit _saved{};
    sighandler_t _oldHandler;
};

TEST(WriteLogTest, AFailedWriteRefusesEveryLaterOne) {
    TempDir dir;
    const auto file = dir / "database.sqlite";
    Journal journal(file, SyncMode::Full);
    journal.Append({Note(1)});
    {
        FileSizeLimit limit(std::filesystem::file_size(WriteLog::PathFor(file)));
        EXPECT_THROW(journal.Append({Note(2, std::string(WriteLog::kAllocationStep, 'x'))}), JournalError);
    }
    // It would fit now; the log no longer knows what its file holds.
    EXPECT_THROW(journal.Append({Note(2)}), JournalError);
    EXPECT_EQ(Journal(file, SyncMode::Full).Load().lastSeq, 1u);
}

// The engine answers the waiting requests and every later one as not
// durable: whether the failed commit ran on its own thread (a lone write) or
// on the committer's (several in one turn).
TEST(WriteLogTest, TheEngineRefusesWritesOnceACommitFailed) {
    for (int writes : {1, 3}) {
        TempDir dir;
        streamtest::Loop loop;
        EngineOptions options;
        options.file = dir / "database.sqlite";
        options.post = [&](std::function<void()> fn) { loop.Post(std::move(fn)); };
        std::vector<std::string> lines;
        options.log = [&](const std::string& line) { lines.push_back(line); };
        Engine engine(std::move(options));

        std::optional<bool> first;
        engine.Write(WriteOp::Set({"a"}, 1));
        engine.After([&](bool durable) { first = durable; });
        ASSERT_TRUE(loop.RunUntil([&] { return first.has_value(); }));
        EXPECT_TRUE(*first);

        std::vector<bool> answers;
        {
            FileSizeLimit limit(std::filesystem::file_size(WriteLog::PathFor(dir / "database.sqlite")));
            for (int i = 0; i < writes; ++i) {
                engine.Write(WriteOp::Set({"big", std::to_string(i)}, std::string(WriteLog::kAllocationStep, 'x')));
                engine.After([&](bool durable) { answers.push_back(durable); });
            }
            ASSERT_TRUE(loop.RunUntil([&] { return answers.size() == static_cast<std::size_t>(writes); })) << writes;
        }
        EXPECT_EQ(answers, std::vector<bool>(writes, false)) << writes;
        EXPECT_TRUE(engine.Failed()) << writes;
        ASSERT_FALSE(lines.empty()) << writes;
        EXPECT_NE(lines.back().find("refusing further requests"), std::string::npos) << lines.back();
        std::optional<bool> later;
        engine.After([&](bool durable) { later = durable; });
        EXPECT_EQ(later, false) << writes;
    }
}

} // namespace
} // namespace backend::database
