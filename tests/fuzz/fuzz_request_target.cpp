// Fuzzes whole database requests from their target: the first byte picks the
// method (or an event stream), the rest up to a newline is the target (path
// and query, any bytes), what follows is the body. Each request goes through
// the target parser and the database's REST handling with rules, as the
// server would pass it. Checks that every request gets exactly one reply,
// that an error reply is the hosted JSON error, and that a read's body is
// JSON; any exception or crash is a finding.
// fuzz-sources: backend
// fuzz-seeds: tests/fuzz/seeds/request_target

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <unistd.h>

#include "backend/database/RealtimeDatabase.h"
#include "backend/server/HttpServer.h"
#include "backend/server/UrlTarget.h"

using namespace backend;
using namespace backend::database;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const char* kRules = R"RULES({"rules": {
  "open": {".read": true, ".write": true, "items": {".indexOn": ["score", ".value"]}},
  "users": {"$uid": {".read": "auth != null && auth.uid == $uid", ".write": "auth != null && auth.uid == $uid"}},
  "byName": {"$name": {".read": "$name.matches(/^[a-z]+$/)", ".write": "newData.isString() && $name.length < 10"}}
}})RULES";

// Functions the engine posts to "its thread": run here, between requests.
class Loop {
public:
    void Post(std::function<void()> fn) {
        std::lock_guard lock(_mutex);
        _queue.push_back(std::move(fn));
    }
    void Drain() {
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard lock(_mutex);
                if (_queue.empty()) return;
                fn = std::move(_queue.front());
                _queue.pop_front();
            }
            fn();
        }
    }

private:
    std::mutex _mutex;
    std::deque<std::function<void()>> _queue;
};

class NullSink final : public StreamSink {
public:
    void Send(std::shared_ptr<const std::string> frame) override { Check(frame && !frame->empty()); }
    void Close() override {}
};

struct Harness {
    Loop loop;
    std::unique_ptr<RealtimeDatabase> database;

    Harness() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-request-target-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr);
        EngineOptions options;
        options.file = std::filesystem::path(pattern) / "database.sqlite";
        options.sync = SyncMode::Normal;
        options.rulesText = kRules;
        options.post = [this](std::function<void()> fn) { loop.Post(std::move(fn)); };
        options.log = [](const std::string&) {};
        database = std::make_unique<RealtimeDatabase>(std::move(options));
    }
    void Settle() {
        database->GetEngine().Flush();
        loop.Drain();
    }
    void Reset() {
        Json seed = Json::parse(R"({"items": {"a": {"score": 3}, "b": {"score": "x"}, "c": 1}, "x": {"y": true}})");
        database->AdminWrite(WriteOp::Set({"open"}, seed), [](bool) {});
        database->AdminWrite(WriteOp::Set({"byName"}, Json()), [](bool) {});
        Settle();
    }
};

Harness& Instance() {
    static Harness harness;
    return harness;
}

void CheckReply(const HttpRequest& request, const HttpResponse& response) {
    Check(response.status >= 200 && response.status < 600);
    (void)server::DescribeError(request, response);
    if (response.status >= 400) {
        Json body = Json::parse(response.body, nullptr, false);
        Check(body.is_object() && body.contains("error") && body["error"].is_string());
    } else if (response.status == 200) {
        Check(!Json::parse(response.body, nullptr, false).is_discarded());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* kMethods[] = {"GET", "PUT", "PATCH", "DELETE", "POST", "STREAM"};
    const std::string method = kMethods[data[0] % 6];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t newline = rest.find('\n');
    const std::string rawTarget = rest.substr(0, newline);

    auto target = server::ParseTarget(rawTarget);
    if (!target) return 0;
    HttpRequest request;
    request.method = method == "STREAM" ? "GET" : method;
    request.rawTarget = rawTarget;
    request.path = target->path;
    request.query = target->query;
    request.body = newline == std::string::npos ? std::string("{\"k\": 1}") : rest.substr(newline + 1);

    Harness& harness = Instance();
    int replies = 0;
    if (method == "STREAM") {
        request.headers["accept"] = "text/event-stream";
        std::shared_ptr<StreamSink> opened;
        harness.database->OpenStream(
            request, [&] { return opened = std::make_shared<NullSink>(); },
            [&](HttpResponse response) {
                ++replies;
                CheckReply(request, response);
            });
        harness.Settle();
        Check(replies + (opened ? 1 : 0) == 1);
        if (opened) harness.database->Streams().Remove(opened.get());
    } else {
        harness.database->Handle(request, [&](HttpResponse response) {
            ++replies;
            CheckReply(request, response);
        });
        harness.Settle();
        Check(replies == 1);
    }
    if (method != "GET" && method != "STREAM") harness.Reset();
    return 0;
}
