#pragma once
// The analytics collect endpoint (POST /mp/collect): keeps every event the
// app logs in analytics.sqlite in the data directory. Answers 204 with an
// empty body, as the hosted service does even for malformed events; a body
// that is not JSON is logged and dropped.

#include <filesystem>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "backend/http/HttpMessage.h"

namespace backend::sql {
class SqliteFile;
}

namespace backend::analytics {

class AnalyticsService final : public Service {
public:
    explicit AnalyticsService(const std::filesystem::path& dataDir);
    ~AnalyticsService() override;

    bool Matches(const HttpRequest& request) const override;
    HttpResponse Handle(const HttpRequest& request) override;

    // Every kept event, oldest first: {"app", "instance", "name", "params", "receivedAtMs"}.
    nlohmann::json Events() const;

private:
    mutable std::mutex _mutex;
    std::unique_ptr<sql::SqliteFile> _db;
};

} // namespace backend::analytics
