/*
 * Hands out strictly rising numbers near the current time in microseconds. The last one is stored
 * in a SQLite file, so they keep rising after a restart or when the clock steps back.
 */
#include "backend/functions/IdCounter.h"

#include <algorithm>

#include "backend/common/Encoding.h"
#include "backend/common/SqliteFile.h"

namespace backend::functions {

IdCounter::IdCounter(const std::filesystem::path& dataDir)
    : _file(std::make_unique<sql::SqliteFile>(dataDir / kFileName)) {
    // The table can hold one row only; on later starts the insert is ignored and the stored number
    // stays.
    _file->Execute("CREATE TABLE IF NOT EXISTS counter(id INTEGER PRIMARY KEY CHECK (id = 1), last INTEGER NOT NULL);"
                   "INSERT OR IGNORE INTO counter(id, last) VALUES(1, 0);");
}

IdCounter::~IdCounter() = default;

namespace {

// 1 ... kMaxStep, uniformly (kMaxStep is a power of two).
std::int64_t RandomStep() {
    std::string bytes = encoding::RandomBytes(4);
    std::uint32_t value = 0;
    for (unsigned char b : bytes) value = (value << 8) | b;
    // Adding 1 rules out a zero step, which could repeat a number.
    return static_cast<std::int64_t>(value % static_cast<std::uint32_t>(IdCounter::kMaxStep)) + 1;
}

} // namespace

std::int64_t IdCounter::Next(std::int64_t nowMs) {
    sql::SqliteFile::Transaction transaction(*_file);
    std::int64_t last = 0;
    {
        auto read = _file->Prepare("SELECT last FROM counter WHERE id = 1");
        if (read.Step()) last = read.Int(0);
    }
    // With last at 5000000, a clock at 4000 ms and a step of 7, the result is 5000007.
    std::int64_t next = std::max(last, nowMs * 1000) + RandomStep();
    _file->Prepare("UPDATE counter SET last = ? WHERE id = 1").Bind(1, next).Run();
    // Committed before returning, so no number is handed out unsaved.
    transaction.Commit();
    return next;
}

} // namespace backend::functions
