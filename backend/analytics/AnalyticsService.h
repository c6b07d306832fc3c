#pragma once
// The analytics collect endpoint (POST /mp/collect): keeps every event the
// app logs in analytics.sqlite in the data directory. Answers 204 with an
// empty body, as the hosted service does even for malformed events; a body
// that is not JSON is logged and dropped.

#include <filesystem>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "backend/common/RateLimiter.h"
#include "backend/http/Route.h"

namespace backend::sql {
class SqliteFile;
}

namespace backend::analytics {

// Requests per caller address beyond the limit get 429; of the kept events
// only the newest maxKeptEvents stay.
struct AnalyticsLimits {
    RateLimit perAddress{120, 60 * 1000};
    std::int64_t maxKeptEvents = 100000;
};

class AnalyticsService final : public Service {
public:
    using Clock = RateLimiter::Clock; // milliseconds since 1970 UTC

    explicit AnalyticsService(const std::filesystem::path& dataDir, AnalyticsLimits limits = {}, Clock clock = {});
    ~AnalyticsService() override;

    std::vector<Route> Routes() override;

    // Every kept event, oldest first: {"app", "instance", "name", "params", "receivedAtMs"}.
    nlohmann::json Events() const;

private:
    // debug: the validation endpoint, which answers its (empty) findings.
    HttpResponse Collect(const HttpRequest& request, bool debug);

    mutable std::mutex _mutex;
    std::unique_ptr<sql::SqliteFile> _db;
    AnalyticsLimits _limits;
    Clock _clock;
    RateLimiter _requestsPerAddress;
};

} // namespace backend::analytics
