#pragma once
// The analytics collect endpoint (POST /mp/collect): keeps every event the
// app logs in analytics.sqlite in the data directory. Answers 204 with an
// empty body, as the hosted service does even for malformed events; a body
// that is not JSON is logged and dropped.

#include <filesystem>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "backend/http/Route.h"

namespace backend::sql {
class SqliteFile;
}

namespace backend::analytics {

class AnalyticsService final : public Service {
public:
    explicit AnalyticsService(const std::filesystem::path& dataDir);
    ~AnalyticsService() override;

    std::vector<Route> Routes() override;

    // Every kept event, oldest first: {"app", "instance", "name", "params", "receivedAtMs"}.
    nlohmann::json Events() const;

private:
    // debug: the validation endpoint, which answers its (empty) findings.
    HttpResponse Collect(const HttpRequest& request, bool debug);

    mutable std::mutex _mutex;
    std::unique_ptr<sql::SqliteFile> _db;
};

} // namespace backend::analytics
