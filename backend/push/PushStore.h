#pragma once
// The push service's kept state, in its own SQLite file of the data
// directory: which installation holds which registration token, and the
// pushes waiting for each device. Everything is also held in memory; a
// change is written through before the call returns (synchronous=NORMAL: a
// crash of the process loses nothing, a power cut may lose the last pushes).
//
// Kept pushes: at most kMaxPendingPerDevice per device (a new one beyond
// that drops the oldest) and none older than its time to live (4 weeks at
// most). A device acknowledges what it has received by naming the number of
// the last push it saw when it reconnects; those are forgotten then.
//
// One thread only (the server's network thread).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/common/SqliteFile.h"

namespace backend::push {

inline constexpr const char* kPushFileName = "push.sqlite";
inline constexpr std::size_t kMaxPendingPerDevice = 1000;
inline constexpr std::int64_t kMaxTimeToLiveSeconds = 4 * 7 * 24 * 3600; // 2,419,200

// The installation of the backend's own shop device (no client's
// installation id can take this form: theirs are hexadecimal).
inline constexpr const char* kShopInstallation = "shop-device";

struct PendingPush {
    std::int64_t seq = 0;      // increases with every push, across devices
    std::string message;       // the delivery's JSON text
};

// The token an installation holds in a push file that a running server may
// have open (the shop's tools read it beside the server); none when the file
// or the installation is missing. Throws sql::SqlError.
std::optional<std::string> ReadInstallationToken(const std::filesystem::path& file, const std::string& installation);

class PushStore {
public:
    // Throws sql::SqlError when the file cannot be opened.
    PushStore(const std::filesystem::path& file, std::function<std::int64_t()> nowMs);

    // The token of an installation, a new one when it has none.
    std::string Register(const std::string& installation);
    // A new token for the installation; its old one is known no longer and
    // the pushes kept for it are dropped.
    std::string Refresh(const std::string& installation);
    // Gives an installation this very token (the shop's configured one).
    void Assign(const std::string& installation, const std::string& token);
    std::optional<std::string> TokenOf(const std::string& installation) const;
    bool IsRegistered(const std::string& token) const;
    std::size_t DeviceCount() const { return _installationOf.size(); }

    // Keeps a push for the device; its number.
    std::int64_t Keep(const std::string& token, const std::string& message, std::int64_t timeToLiveSeconds);
    // Forgets the device's pushes up to and including seq.
    void Acknowledge(const std::string& token, std::int64_t seq);
    // The device's kept pushes after seq that are still alive, oldest first.
    std::vector<PendingPush> PendingAfter(const std::string& token, std::int64_t seq);
    std::size_t PendingCount(const std::string& token) const;

private:
    void DropExpired();
    void Forget(const std::string& token);

    std::function<std::int64_t()> _nowMs;
    sql::SqliteFile _file;
    std::unordered_map<std::string, std::string> _tokenOf;        // installation -> token
    std::unordered_map<std::string, std::string> _installationOf; // token -> installation
    std::unordered_map<std::string, std::size_t> _pendingCount;   // token -> kept pushes
    std::int64_t _lastExpiryCheckMs = 0;
};

} // namespace backend::push
