#pragma once
// The writes since the last snapshot, as frames appended to a file of their
// own beside the SQLite file. Appending is one write and, when synced, one
// fdatasync: the file is allocated ahead in large steps, so the sync carries
// the data and no change of the file's size.
//
// File: a header block (magic, the sequence number the log starts after, a
// checksum), then frames: payload length, CRC-32 of sequence number and
// payload, sequence number, payload. Reading stops at the first frame that is
// not whole or does not follow the one before: the tail a crash tore off
// mid-write, or, after a restart of the log, what the old log left there.
// None of it was acknowledged, since a write is acknowledged only once synced.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace backend::database {

class WriteLog {
public:
    struct Record {
        std::uint64_t seq;
        std::string text;
    };
    struct Contents {
        std::uint64_t base = 0;         // the log holds the writes after this one
        std::vector<Record> records;    // base + 1, base + 2, ...
        std::uint64_t droppedBytes = 0; // an unfinished tail past the last whole frame
    };

    // The log file that belongs to an SQLite file.
    static std::filesystem::path PathFor(const std::filesystem::path& databaseFile);

    // Opens an existing log and reads it; the next append goes after its last
    // whole frame, and what lay past it is cleared. Throws JournalError when
    // the file is missing or is no log.
    static WriteLog Open(const std::filesystem::path& file, bool sync, Contents& contents);
    // Creates (or replaces) the log, empty, starting after write `base`, and
    // syncs it and its directory entry. Throws JournalError.
    static WriteLog Create(const std::filesystem::path& file, bool sync, std::uint64_t base);

    WriteLog(WriteLog&& other) noexcept;
    WriteLog& operator=(WriteLog&& other) noexcept;
    ~WriteLog();

    // Appends the records (their numbers follow the last one) in one write,
    // then syncs. A failed write or sync throws JournalError and every later
    // append throws too: what the file holds after a failed sync is unknown.
    void Append(const std::vector<Record>& records);
    // Empties the log: it starts after write `base` (a snapshot holds the rest).
    void Restart(std::uint64_t base);

    std::uint64_t LastSeq() const { return _lastSeq; }

    static constexpr std::uint64_t kHeaderBytes = 4096;
    static constexpr std::uint64_t kAllocationStep = 4u << 20;

private:
    WriteLog(int fd, std::filesystem::path file, bool sync);
    // A new log beside the file (its name + ".new"), header synced; Install
    // renames it over the file and syncs the directory.
    static WriteLog Prepare(const std::filesystem::path& file, bool sync, std::uint64_t base);
    void Install();
    void WriteHeader(std::uint64_t base);
    void Reserve(std::uint64_t end);
    void Sync(const char* what);
    [[noreturn]] void Fail(const std::string& what, int error);

    int _fd = -1;
    std::filesystem::path _file;
    bool _sync = true;
    bool _broken = false;
    std::uint64_t _end = kHeaderBytes;    // where the next frame goes
    std::uint64_t _allocated = 0;         // bytes allocated on disk
    std::uint64_t _lastSeq = 0;
    std::string _buffer;                  // the frames of one append
};

} // namespace backend::database
