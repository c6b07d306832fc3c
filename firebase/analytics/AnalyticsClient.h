#pragma once
// Analytics events sent to the collect endpoint. Events are buffered and
// sent in batches (at most kEventsPerRequest per request) from the frame
// loop; while the endpoint cannot be reached they stay buffered and are sent
// later (retries after 1 s, 2 s, 4 s ... at most kMaxBackoffSeconds). At
// most kMaxBufferedEvents wait; beyond that the oldest are dropped (logged).
// An event the endpoint refuses (a 4xx status) is dropped with an error line.
// With no AnalyticsUrl configured, events are accepted and dropped.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/json/Record.h"
#include "engine/tasks/Task.h"
#include "firebase/Clock.h"
#include "firebase/FirebaseConfig.h"

namespace engine {
class Scene;
}

namespace firebase::analytics {

using EventParameters = std::vector<std::pair<std::string, engine::json::Json>>;

class AnalyticsClient {
public:
    static constexpr std::size_t kEventsPerRequest = 25;
    static constexpr std::size_t kMaxBufferedEvents = 1000;
    static constexpr double kMaxBackoffSeconds = 60;

    // appInstanceId identifies this installation in every batch.
    AnalyticsClient(FirebaseConfig config, engine::Scene& scene, std::string appInstanceId);
    ~AnalyticsClient();
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    // Completes when the event has been delivered; faults when it is dropped.
    engine::Task<> LogEvent(std::string name, EventParameters parameters = {});
    // Events waiting to be sent (or in flight).
    std::size_t PendingCount() const;

    const FirebaseConfig& Config() const;
    void SetClock(Clock clock);

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
};

} // namespace firebase::analytics
