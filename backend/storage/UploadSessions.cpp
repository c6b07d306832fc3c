/*
 * Keeps each resumable upload as a map entry plus a part file named after its id, with one mutex
 * guarding both. Start makes the pair, Append grows the file and its count together, and Bytes
 * hands the content back only while the two agree. Finalize deletes the file but leaves the entry
 * to answer later queries, so Bytes has to be called before it.
 */
#include "backend/storage/UploadSessions.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "backend/common/Encoding.h"

namespace backend::storage {

UploadSessions::UploadSessions(const std::filesystem::path& dataDir) : _folder(dataDir / "uploads") {
    std::error_code ignored;
    std::filesystem::remove_all(_folder, ignored);
    // Unlike the clearing above, a failure here throws, so no object exists without its folder.
    std::filesystem::create_directories(_folder);
    std::filesystem::permissions(_folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

std::filesystem::path UploadSessions::PartFile(const std::string& id) const { return _folder / (id + ".part"); }

// The caller must already hold _mutex, which is not recursive. The file goes first because its
// path is built from the key that erase destroys.
void UploadSessions::DropLocked(std::map<std::string, UploadSession>::iterator it) {
    std::error_code ignored;
    std::filesystem::remove(PartFile(it->first), ignored);
    _sessions.erase(it);
}

void UploadSessions::ExpireLocked(std::int64_t nowMs) {
    for (auto it = _sessions.begin(); it != _sessions.end();) {
        // Taken before the drop, since erasing a map entry invalidates only the iterator to it.
        auto next = std::next(it);
        if (nowMs - it->second.lastUsedMs > kIdleMs) DropLocked(it);
        it = next;
    }
}

UploadSession UploadSessions::Start(UploadSession session, std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    ExpireLocked(nowMs);
    // With 1000 entries open, one is dropped to leave 999, and the new one makes 1000 again.
    // Finalised entries count too.
    while (_sessions.size() >= kMaxSessions) {
        auto oldest = std::min_element(_sessions.begin(), _sessions.end(),
                                       [](const auto& a, const auto& b) { return a.second.lastUsedMs < b.second.lastUsedMs; });
        DropLocked(oldest);
    }
    session.id = encoding::ToHex(encoding::RandomBytes(16));
    session.received = 0;
    session.lastUsedMs = nowMs;
    // Creates the empty file at once, so an upload of zero bytes reads back as an empty string and
    // not as nothing.
    std::ofstream(PartFile(session.id), std::ios::binary | std::ios::trunc);
    _sessions[session.id] = session;
    return session;
}

std::optional<UploadSession> UploadSessions::Find(const std::string& id, std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    ExpireLocked(nowMs);
    auto it = _sessions.find(id);
    if (it == _sessions.end()) return std::nullopt;
    it->second.lastUsedMs = nowMs;
    return it->second;
}

bool UploadSessions::Append(const std::string& id, std::string_view bytes, std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    auto it = _sessions.find(id);
    if (it == _sessions.end()) return false;
    std::ofstream out(PartFile(id), std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed write leaves received unchanged even if some bytes reached the file; the size check
    // in Bytes then refuses the content.
    if (!out.flush()) return false;
    it->second.received += static_cast<std::int64_t>(bytes.size());
    it->second.lastUsedMs = nowMs;
    return true;
}

std::optional<std::string> UploadSessions::Bytes(const std::string& id) {
    std::lock_guard lock(_mutex);
    auto it = _sessions.find(id);
    if (it == _sessions.end()) return std::nullopt;
    std::ifstream in(PartFile(id), std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (static_cast<std::int64_t>(bytes.size()) != it->second.received) return std::nullopt;
    return bytes;
}

void UploadSessions::Finalize(const std::string& id, std::string metadata) {
    std::lock_guard lock(_mutex);
    auto it = _sessions.find(id);
    if (it == _sessions.end()) return;
    it->second.finalized = true;
    it->second.finalMetadata = std::move(metadata);
    std::error_code ignored;
    std::filesystem::remove(PartFile(id), ignored);
}

void UploadSessions::Remove(const std::string& id) {
    std::lock_guard lock(_mutex);
    auto it = _sessions.find(id);
    if (it != _sessions.end()) DropLocked(it);
}

} // namespace backend::storage
