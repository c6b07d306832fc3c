/*
 * Stores the events that callers post in a SQLite table and reads them back as JSON. A request
 * first spends a token from its address's bucket, then its body is parsed, and under the mutex one
 * transaction inserts the usable events and trims the oldest rows. A body without an event list
 * gets the same 204 as a stored one, so the reply does not tell the sender what was kept.
 */
#include "backend/analytics/AnalyticsService.h"

#include <chrono>
#include <iostream>

#include "backend/common/JsonNesting.h"
#include "backend/common/SqliteFile.h"

namespace backend::analytics {

namespace {
// Bounds the events kept, not the entries looked at: skipped entries do not count towards it.
constexpr std::size_t kMaxEventsPerRequest = 25;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
} // namespace

// The limiter copies _clock, so _clock must stay declared before it in the class. An empty clock
// falls back to the system time.
AnalyticsService::AnalyticsService(const std::filesystem::path& dataDir, AnalyticsLimits limits, Clock clock)
    : _db(std::make_unique<sql::SqliteFile>(dataDir / "analytics.sqlite")),
      _limits(limits),
      _clock(clock ? std::move(clock) : Clock(NowMs)),
      _requestsPerAddress(limits.perAddress, _clock) {
    _db->Execute("CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY, app TEXT, instance TEXT, name TEXT, "
                 "params TEXT, received_at INTEGER)");
}

// Defined here because the header only forward-declares SqliteFile, and unique_ptr needs the
// complete type to delete it.
AnalyticsService::~AnalyticsService() = default;

// Each path is listed twice: the POST entry collects, and the one that names no methods answers
// 405 with the Allow header HTTP asks for. The handlers capture this, so the service must outlive
// its routes.
std::vector<Route> AnalyticsService::Routes() {
    auto postOnly = [](const HttpRequest&) {
        HttpResponse response = HttpResponse::Json(405, R"({"error":"POST only"})");
        response.headers.emplace_back("Allow", "POST");
        return response;
    };
    return {
        {.methods = {"POST"},
         .pattern = "/mp/collect",
         .handler = AnswerHandler([this](const HttpRequest& request) { return Collect(request, false); })},
        {.pattern = "/mp/collect", .handler = AnswerHandler(postOnly)},
        {.methods = {"POST"},
         .pattern = "/debug/mp/collect",
         .handler = AnswerHandler([this](const HttpRequest& request) { return Collect(request, true); })},
        {.pattern = "/debug/mp/collect", .handler = AnswerHandler(postOnly)},
    };
}

HttpResponse AnalyticsService::Collect(const HttpRequest& request, bool debug) {
    // Taken before the body is parsed, so malformed requests use up the allowance too.
    if (!_requestsPerAddress.TryTake(request.remoteAddress)) {
        return HttpResponse::Json(429, R"({"error":"Too many requests from this address; try again later"})");
    }
    HttpResponse accepted;
    accepted.status = 204;
    accepted.contentType.clear();
    nlohmann::json body = ParseRequestJson(request.body);
    // A body nested deeper than kMaxBodyNesting arrives here as discarded. The tests run left to
    // right, so "events" is looked up only in an object that has it.
    if (body.is_discarded() || !body.is_object() || !body.contains("events") || !body["events"].is_array()) {
        std::cerr << "analytics: dropped a body that holds no event list\n";
        return accepted;
    }
    const std::string* app = request.Query("firebase_app_id");
    std::string instance = body.value("app_instance_id", body.value("client_id", std::string()));
    std::lock_guard lock(_mutex);
    // Inserts and trimming take effect together or not at all. Declared after the lock, the
    // transaction is destroyed first, so a rollback still runs under the mutex.
    sql::SqliteFile::Transaction transaction(*_db);
    std::size_t kept = 0;
    for (const auto& event : body["events"]) {
        if (kept == kMaxEventsPerRequest) break;
        // One unusable entry is passed over without losing the rest of the batch.
        if (!event.is_object() || !event.contains("name") || !event["name"].is_string()) continue;
        _db->Prepare("INSERT INTO events (app, instance, name, params, received_at) VALUES (?, ?, ?, ?, ?)")
            .Bind(1, app ? *app : std::string())
            .Bind(2, instance)
            .Bind(3, event["name"].get<std::string>())
            .Bind(4, event.value("params", nlohmann::json::object()).dump())
            .Bind(5, _clock())
            .Run();
        ++kept;
    }
    if (kept > 0) {
        // The oldest events go once more than the bound are kept.
        _db->Prepare("DELETE FROM events WHERE id <= (SELECT MAX(id) FROM events) - ?")
            .Bind(1, _limits.maxKeptEvents)
            .Run();
    }
    transaction.Commit();
    if (debug) return HttpResponse::Json(200, R"({"validationMessages":[]})");
    return accepted;
}

// Holds the mutex for the whole read, so collecting waits until every row is copied.
nlohmann::json AnalyticsService::Events() const {
    std::lock_guard lock(_mutex);
    nlohmann::json events = nlohmann::json::array();
    auto statement = _db->Prepare("SELECT app, instance, name, params, received_at FROM events ORDER BY id");
    while (statement.Step()) {
        events.push_back({{"app", statement.Text(0)},
                          {"instance", statement.Text(1)},
                          {"name", statement.Text(2)},
                          {"params", nlohmann::json::parse(statement.Text(3), nullptr, false)},
                          {"receivedAtMs", statement.Int(4)}});
    }
    return events;
}

} // namespace backend::analytics
