#pragma once
// The resumable uploads in progress: who started each one, for which object,
// with what metadata, and the bytes received so far, kept in a file of their
// own below uploads/ until the upload is finalised or dropped. Sessions live
// in memory: a restart of the backend ends them (the client then starts
// again, as after an expired session). At most kMaxSessions are open; a new
// one then ends the least recently used, and a session idle for kIdleMs is
// dropped. Safe to call from several threads.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace backend::storage {

struct UploadSession {
    std::string id;
    std::string name;        // the object's full path
    std::string uid;         // who started it; only they may go on
    std::string contentType;
    nlohmann::json customMetadata = nlohmann::json::object();
    nlohmann::json httpMetadata = nlohmann::json::object();
    std::int64_t declaredSize = -1; // -1: not said at the start
    std::int64_t received = 0;
    std::int64_t lastUsedMs = 0;
    bool finalized = false;
    std::string finalMetadata; // the reply of the finalising request, for a later query
};

class UploadSessions {
public:
    static constexpr std::size_t kMaxSessions = 1000;
    static constexpr std::int64_t kIdleMs = 24LL * 3600 * 1000;

    explicit UploadSessions(const std::filesystem::path& dataDir); // clears what an earlier run left

    // Opens a session (its id set here) and returns a copy of it.
    UploadSession Start(UploadSession session, std::int64_t nowMs);
    std::optional<UploadSession> Find(const std::string& id, std::int64_t nowMs);
    // Adds bytes at the end; false when the file cannot be written.
    bool Append(const std::string& id, std::string_view bytes, std::int64_t nowMs);
    // All bytes received; nothing when the file is gone.
    std::optional<std::string> Bytes(const std::string& id);
    // Marks it done and drops its bytes; a query still finds its reply.
    void Finalize(const std::string& id, std::string metadata);
    void Remove(const std::string& id);

private:
    std::filesystem::path PartFile(const std::string& id) const;
    void DropLocked(std::map<std::string, UploadSession>::iterator it);
    void ExpireLocked(std::int64_t nowMs);

    std::filesystem::path _folder;
    std::mutex _mutex;
    std::map<std::string, UploadSession> _sessions;
};

} // namespace backend::storage
