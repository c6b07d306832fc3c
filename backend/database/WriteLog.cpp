/*
 * Keeps numbered writes in a checksummed file and reads them back on opening. Open goes through
 * ReadAll and Parse to find the last whole frame, while Create goes through Prepare and Install to
 * rename an empty log into place. Append builds its frames in one buffer, reserves room, writes
 * and syncs, and moves the end and the last number forward once that has succeeded. A failed write
 * or sync goes through Fail, which marks the object broken so that later appends and restarts are
 * refused.
 */
#include "backend/database/WriteLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "backend/database/Journal.h"

namespace backend::database {
namespace {

constexpr char kMagic[8] = {'D', 'M', 'W', 'L', 'O', 'G', '0', '1'};
constexpr std::size_t kFrameHeaderBytes = 16; // length, checksum, sequence number
constexpr std::uint32_t kMaxPayloadBytes = 1u << 30;

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01, and
// GetU32 rebuilds it from the last byte down.
void PutU32(char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
void PutU64(char* at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
std::uint32_t GetU32(const char* at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(at[i]);
    return v;
}
std::uint64_t GetU64(const char* at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(at[i]);
    return v;
}

// seq points at the eight encoded bytes in the frame, not at a number, so they must be in place
// before the call. Including them makes a payload under a changed number fail the check.
std::uint32_t Checksum(const char* seq, std::string_view payload) {
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(seq), 8);
    // zlib takes at most a uInt per call; payloads stay far below that.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size()));
    return static_cast<std::uint32_t>(crc);
}

// The magic fills bytes 0 to 7, the base 8 to 15, and the checksum of those 16 bytes follows at
// 16; the rest of the block stays zero.
std::string Header(std::uint64_t base) {
    std::string header(WriteLog::kHeaderBytes, '\0');
    std::memcpy(header.data(), kMagic, sizeof kMagic);
    PutU64(header.data() + 8, base);
    PutU32(header.data() + 16,
           static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(header.data()), 16)));
    return header;
}

std::string Describe(const std::filesystem::path& file, const std::string& what, int error) {
    return "write log " + file.filename().string() + ": " + what + (error ? ": " + std::string(std::strerror(error)) : "");
}

bool WriteAll(int fd, const char* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// The whole file; throws JournalError when it cannot be read.
std::string ReadAll(int fd, const std::filesystem::path& file) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw JournalError(Describe(file, "cannot read it", errno));
    std::string data(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::pread(fd, data.data() + got, data.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw JournalError(Describe(file, "cannot read it", errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}

void SyncDirectory(const std::filesystem::path& file) {
    auto dir = file.parent_path();
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw JournalError(Describe(file, "cannot open its directory", errno));
    const int result = ::fsync(fd);
    // Saved at once, since close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (result != 0) throw JournalError(Describe(file, "cannot sync its directory", error));
}

// Reads the header and every whole frame that follows the one before.
// Returns the offset after the last of them.
std::uint64_t Parse(const std::string& data, const std::filesystem::path& file, WriteLog::Contents& contents) {
    if (data.size() < 20 || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0 ||
        GetU32(data.data() + 16) != static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(data.data()), 16)))
        throw JournalError(Describe(file, "it is no write log, or its header is damaged", 0));
    contents.base = GetU64(data.data() + 8);
    contents.records.clear();
    std::uint64_t at = WriteLog::kHeaderBytes;
    std::uint64_t expected = contents.base + 1;
    while (at + kFrameHeaderBytes <= data.size()) {
        const char* frame = data.data() + at;
        const std::uint32_t length = GetU32(frame);
        const std::uint64_t seq = GetU64(frame + 8);
        // A zero length marks the allocated but unwritten part of the file, which is why Append
        // refuses empty texts. The bounds come before the payload is touched, because a torn frame
        // can claim more bytes than the file has.
        if (length == 0 || length > kMaxPayloadBytes || at + kFrameHeaderBytes + length > data.size()) break;
        std::string_view payload(frame + kFrameHeaderBytes, length);
        // A frame left from an older log can have a matching checksum, so its number must also be
        // the next one.
        if (seq != expected || GetU32(frame + 4) != Checksum(frame + 8, payload)) break;
        contents.records.push_back({seq, std::string(payload)});
        ++expected;
        // With a payload of 10 bytes the first frame spans 4096 to 4121 and the next starts at
        // 4122.
        at += kFrameHeaderBytes + length;
    }
    // What follows the last whole frame: zeros where nothing was written yet,
    // anything else is a frame a crash cut short (or the old log's frames).
    const auto rest = std::string_view(data).substr(std::min<std::size_t>(at, data.size()));
    // Counts up to the last nonzero byte: 30 torn bytes ending in a nonzero one and followed by
    // zeros give 30, so Open does not rewrite the allocated rest.
    const auto lastByte = rest.find_last_not_of('\0');
    contents.droppedBytes = lastByte == std::string_view::npos ? 0 : lastByte + 1;
    return at;
}

} // namespace

std::filesystem::path WriteLog::PathFor(const std::filesystem::path& databaseFile) {
    return databaseFile.string() + "-writes";
}

WriteLog::WriteLog(int fd, std::filesystem::path file, bool sync) : _fd(fd), _file(std::move(file)), _sync(sync) {}

// The member defaults set _fd to -1 first, so the assignment finds no descriptor to close.
WriteLog::WriteLog(WriteLog&& other) noexcept { *this = std::move(other); }

WriteLog& WriteLog::operator=(WriteLog&& other) noexcept {
    if (this == &other) return *this;
    if (_fd >= 0) ::close(_fd);
    _fd = std::exchange(other._fd, -1);
    _file = std::move(other._file);
    _sync = other._sync;
    _broken = other._broken;
    _end = other._end;
    _allocated = other._allocated;
    _lastSeq = other._lastSeq;
    _buffer = std::move(other._buffer);
    return *this;
}

WriteLog::~WriteLog() {
    if (_fd >= 0) ::close(_fd);
}

WriteLog WriteLog::Open(const std::filesystem::path& file, bool sync, Contents& contents) {
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw JournalError(Describe(file, error == ENOENT ? "the file is missing" : "cannot open it", error));
    }
    // From here the object owns fd, so an exception from reading or parsing closes it.
    WriteLog log(fd, file, sync);
    const std::string data = ReadAll(fd, file);
    log._end = Parse(data, file, contents);
    log._allocated = data.size();
    // The numbers run without gaps from the base: base 7 with three records gives 10, and the next
    // append must start at 11.
    log._lastSeq = contents.base + contents.records.size();
    if (contents.droppedBytes > 0) {
        // Cleared before anything is appended: a frame of the torn commit
        // that did reach the disk must not come back behind a new write.
        const std::string zeros(contents.droppedBytes, '\0');
        if (!WriteAll(fd, zeros.data(), zeros.size(), log._end)) log.Fail("cannot clear its unfinished end", errno);
        // Done even when the log was opened with sync off.
        log.Sync("cannot clear its unfinished end");
    }
    return log;
}

WriteLog WriteLog::Create(const std::filesystem::path& file, bool sync, std::uint64_t base) {
    WriteLog log = Prepare(file, sync, base);
    log.Install();
    return log;
}

WriteLog WriteLog::Prepare(const std::filesystem::path& file, bool sync, std::uint64_t base) {
    const std::filesystem::path fresh = file.string() + ".new";
    int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw JournalError(Describe(file, "cannot create it", errno));
    WriteLog log(fd, file, sync);
    // One byte past the header is enough to reserve the whole first step of 4 MiB.
    log.Reserve(kHeaderBytes + 1);
    const std::string header = Header(base);
    if (!WriteAll(fd, header.data(), header.size(), 0)) log.Fail("cannot write its header", errno);
    log.Sync("cannot sync its header");
    log._lastSeq = base;
    return log;
}

void WriteLog::Install() {
    const std::filesystem::path fresh = _file.string() + ".new";
    // The open descriptor follows the file through the rename, so appends go on with it. When the
    // rename fails, the file under the real name is unchanged and this log is not marked broken.
    if (::rename(fresh.c_str(), _file.c_str()) != 0) {
        const int error = errno;
        throw JournalError(Describe(_file, "cannot put the new log in place", error));
    }
    try {
        SyncDirectory(_file);
    } catch (const JournalError&) {
        _broken = true; // after a power cut the old log may be back: appends here could be lost
        throw;
    }
}

void WriteLog::Append(const std::vector<Record>& records) {
    if (_broken) throw JournalError(Describe(_file, "an earlier write failed; nothing more is written", 0));
    if (records.empty()) return;
    // The whole batch is checked before a byte is written, so a refused one leaves the log usable.
    // With _lastSeq at 7, a batch of two must be numbered 8 and 9.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].seq != _lastSeq + 1 + i)
            throw JournalError(Describe(_file, "write " + std::to_string(records[i].seq) + " does not follow write " +
                                                   std::to_string(_lastSeq + i),
                                        0));
        if (records[i].text.empty() || records[i].text.size() > kMaxPayloadBytes)
            throw JournalError(Describe(_file, "write " + std::to_string(records[i].seq) + " has no storable size", 0));
    }
    _buffer.clear();
    for (const auto& r : records) {
        const std::size_t at = _buffer.size();
        _buffer.resize(at + kFrameHeaderBytes);
        char* frame = _buffer.data() + at;
        PutU32(frame, static_cast<std::uint32_t>(r.text.size()));
        PutU64(frame + 8, r.seq);
        // Comes after the number is stored, since the checksum reads it from the frame.
        PutU32(frame + 4, Checksum(frame + 8, r.text));
        _buffer.append(r.text);
    }
    Reserve(_end + _buffer.size());
    if (!WriteAll(_fd, _buffer.data(), _buffer.size(), _end)) Fail("cannot write", errno);
    if (_sync) Sync("cannot sync");
    _end += _buffer.size();
    _lastSeq = records.back().seq;
    // Releases the memory of an unusually large batch; clear alone would keep the capacity.
    if (_buffer.capacity() > (1u << 20)) std::string().swap(_buffer);
}

void WriteLog::Restart(std::uint64_t base) {
    if (_broken) throw JournalError(Describe(_file, "an earlier write failed; nothing more is written", 0));
    // The old log stays in use until the new one is in place.
    WriteLog fresh = Prepare(_file, _sync, base);
    try {
        fresh.Install();
    } catch (const JournalError&) {
        // A broken fresh log means the rename was done and the directory sync failed. The old
        // descriptor no longer belongs to the file under the real name, so the broken log is taken
        // over and later appends throw. After a failed rename the old log carries on.
        if (fresh._broken) *this = std::move(fresh);
        throw;
    }
    *this = std::move(fresh);
}

// Allocates the file ahead of the frames, so that an append's sync has no
// size to record.
void WriteLog::Reserve(std::uint64_t end) {
    if (end <= _allocated) return;
    // Rounds up to a step strictly past end: 5 MiB gives 8 MiB, and exactly 8 MiB gives 12 MiB.
    const std::uint64_t target = (end / kAllocationStep + 1) * kAllocationStep;
    // posix_fallocate returns its error instead of setting errno. The added bytes read as zeros,
    // which Parse takes as the end of the frames.
    const int error = ::posix_fallocate(_fd, static_cast<off_t>(_allocated), static_cast<off_t>(target - _allocated));
    if (error != 0) Fail("cannot allocate room", error);
    _allocated = target;
}

void WriteLog::Sync(const char* what) {
    if (::fdatasync(_fd) != 0) Fail(what, errno);
}

void WriteLog::Fail(const std::string& what, int error) {
    _broken = true;
    throw JournalError(Describe(_file, what, error));
}

} // namespace backend::database
