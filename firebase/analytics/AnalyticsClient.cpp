/*
 * Buffers analytics events in memory and posts them to the collect endpoint as JSON batches, one
 * request at a time. LogEvent queues an event with its task source, the per-frame Tick starts a
 * batch from the front of the queue, and Answered either settles those tasks or leaves the events
 * for a later try. The count in sending links these steps: the events it covers must stay at the
 * front, in order, until the reply arrives.
 */
#include "firebase/analytics/AnalyticsClient.h"

#include <algorithm>
#include <deque>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "firebase/FirebaseError.h"
#include "firebase/internal/Replies.h"
#include "platform/http/HttpClient.h"

namespace firebase::analytics {

using engine::json::Json;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {
constexpr const char* kLogPrefix = "[AnalyticsClient] ";
}

struct AnalyticsClient::Impl : std::enable_shared_from_this<AnalyticsClient::Impl> {
    struct Waiting {
        Json event;
        engine::TaskCompletionSource<> source;
    };

    FirebaseConfig config;
    platform::HttpClient* http = nullptr;
    std::string appInstanceId;
    Clock clock = SystemNowMs;
    std::deque<Waiting> queue;
    std::size_t sending = 0; // events at the front of the queue in the request in flight
    // Zero means no wait is set; otherwise Tick holds back until the clock reaches this time.
    std::int64_t retryAtMs = 0;
    double retrySeconds = 0;

    void Tick() {
        if (sending > 0 || queue.empty()) return;
        if (retryAtMs != 0 && clock() < retryAtMs) return;
        SendBatch();
    }

    void SendBatch() {
        // With 60 events waiting, successive batches take 25, 25 and 10. Events are copied into
        // the body, not moved, because a failed request needs them again.
        sending = std::min(kEventsPerRequest, queue.size());
        Json events = Json::array();
        for (std::size_t i = 0; i < sending; ++i) events.push_back(queue[i].event);
        Json body = {{"app_instance_id", appInstanceId}, {"events", std::move(events)}};
        std::string url = config.AnalyticsUrl;
        // An address that already has a query is extended with '&'; otherwise '?' opens one.
        url += url.find('?') == std::string::npos ? '?' : '&';
        url += "firebase_app_id=" + platform::UrlEncode(config.AppId);
        if (!config.AnalyticsApiSecret.empty()) url += "&api_secret=" + platform::UrlEncode(config.AnalyticsApiSecret);
        HttpRequest request = HttpRequest::Post(std::move(url), body.dump(), "application/json");
        request.TimeoutSeconds = config.RequestTimeoutSeconds;
        std::weak_ptr<Impl> weak = weak_from_this();
        http->Start(std::move(request), [weak](const HttpResponse& response) {
            if (auto self = weak.lock()) self->Answered(response);
        });
    }

    void Answered(const HttpResponse& response) {
        std::size_t count = std::min(sending, queue.size());
        // Cleared whatever the outcome, since Tick starts nothing while this is above zero.
        sending = 0;
        bool later = response.NetworkFailed() || response.Status >= 500 || response.Status == 429 ||
                     response.Status == 408;
        // The events stay queued with their tasks open, and the wait doubles: 1, 2, 4, 8, 16, 32,
        // then 60 s, as 64 is capped.
        if (later) {
            retrySeconds = retrySeconds == 0 ? 1 : std::min(kMaxBackoffSeconds, retrySeconds * 2);
            retryAtMs = clock() + static_cast<std::int64_t>(retrySeconds * 1000);
            return;
        }
        retrySeconds = 0;
        retryAtMs = 0;
        bool delivered = response.IsSuccess();
        if (!delivered)
            engine::Debug::LogError(std::string(kLogPrefix) + "The collect endpoint refused " + std::to_string(count) +
                                    " event(s): " + firebase::detail::DescribeStatus(response));
        for (std::size_t i = 0; i < count; ++i) {
            // The source is copied out because the pop destroys its queue entry before the task is
            // completed.
            auto source = queue.front().source;
            queue.pop_front();
            if (delivered) source.SetResult();
            else source.SetFailure(MakeFailure(ErrorCode::Failure, "the analytics event was refused: " +
                                                                       firebase::detail::DescribeStatus(response)));
        }
    }
};

AnalyticsClient::AnalyticsClient(FirebaseConfig config, engine::Scene& scene, std::string appInstanceId)
    : _impl(std::make_shared<Impl>()) {
    _impl->config = std::move(config);
    _impl->http = &platform::HttpClient::ForScene(scene);
    _impl->appInstanceId = std::move(appInstanceId);
    std::weak_ptr<Impl> weak = _impl;
    // The callback holds the state weakly, so it does not keep it alive after the client is gone.
    firebase::detail::EveryFrame(scene, [weak] {
        auto self = weak.lock();
        if (!self) return false;
        self->Tick();
        return true;
    });
}

AnalyticsClient::~AnalyticsClient() = default;

engine::Task<> AnalyticsClient::LogEvent(std::string name, EventParameters parameters) {
    if (name.empty())
        return engine::Task<>::FromFailure(MakeFailure(ErrorCode::Failure, "an analytics event needs a name"));
    Impl& impl = *_impl;
    if (impl.config.AnalyticsUrl.empty()) return engine::CompletedTask();
    // Starting from an empty object gives an event without parameters {} rather than null. A key
    // passed twice keeps its last value.
    Json params = Json::object();
    for (auto& [key, value] : parameters) params[key] = std::move(value);
    Json event = {{"name", std::move(name)}, {"params", std::move(params)}, {"timestamp_micros", impl.clock() * 1000}};
    // The oldest event not in flight goes: with 1000 queued and 25 being sent, that is index 25.
    // Removing one of the first 25 would make Answered settle the wrong tasks.
    if (impl.queue.size() >= kMaxBufferedEvents && impl.queue.size() > impl.sending) {
        auto dropped = impl.queue.begin() + static_cast<std::ptrdiff_t>(impl.sending);
        engine::Debug::LogWarning(std::string(kLogPrefix) + "Too many events wait to be sent; the oldest is dropped");
        dropped->source.SetFailure(MakeFailure(ErrorCode::Failure, "the analytics event was dropped: too many waited"));
        impl.queue.erase(dropped);
    }
    impl.queue.push_back({std::move(event), {}});
    return impl.queue.back().source.GetTask();
}

std::size_t AnalyticsClient::PendingCount() const { return _impl->queue.size(); }

const FirebaseConfig& AnalyticsClient::Config() const { return _impl->config; }

void AnalyticsClient::SetClock(Clock clock) { _impl->clock = std::move(clock); }

} // namespace firebase::analytics
