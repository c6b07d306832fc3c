#pragma once
// Remote configuration: Fetch asks the service for the values (always with a
// cache expiration of zero; otherwise only when the last successful fetch is
// older), Activate makes the fetched values the ones GetString returns, and
// Info() tells how the last fetch went. A fetch never changes active values.
// A fetch while one is in flight returns the same task.
//
// The fetch task faults when the fetch fails: NetworkRequestFailed for no
// answer, TooManyRequests when throttled (HTTP 429; Info() then says
// Throttled and until when), Failure for another error status or an answer
// that is not a fetch reply.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/tasks/Task.h"
#include "firebase/Clock.h"
#include "firebase/FirebaseConfig.h"

namespace engine {
class Scene;
}

namespace firebase::remoteconfig {

enum class LastFetchStatus { Success = 0, Failure = 1, Pending = 2 };
enum class FetchFailureReason { Invalid = 0, Throttled = 1, Error = 2 };

struct ConfigInfo {
    std::int64_t FetchTimeMs = 0;     // of the last successful fetch
    LastFetchStatus Status = LastFetchStatus::Pending; // Pending: in flight, or none finished yet
    FetchFailureReason FailureReason = FetchFailureReason::Invalid; // Invalid unless Status is Failure
    std::int64_t ThrottledEndTimeMs = 0;
};

class RemoteConfigClient {
public:
    // A throttled reply without Retry-After keeps fetches off this long.
    static constexpr double kDefaultThrottleSeconds = 60;

    // appInstanceId identifies this installation in the fetch request.
    RemoteConfigClient(FirebaseConfig config, engine::Scene& scene, std::string appInstanceId);
    ~RemoteConfigClient();
    RemoteConfigClient(const RemoteConfigClient&) = delete;
    RemoteConfigClient& operator=(const RemoteConfigClient&) = delete;

    engine::Task<> Fetch(std::uint64_t cacheExpirationSeconds = 0);
    // True when newer fetched values became active.
    engine::Task<bool> Activate();
    const ConfigInfo& Info() const;

    // The active value; "" when the key has none.
    std::string GetString(const std::string& key) const;
    std::optional<std::string> GetValue(const std::string& key) const;
    const std::map<std::string, std::string>& ActiveValues() const;

    const FirebaseConfig& Config() const;
    void SetClock(Clock clock);

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
};

} // namespace firebase::remoteconfig
