/*
 * Fetches configuration values over HTTP and keeps them apart from the values callers read until
 * they are activated. Fetch answers at once from the running task, the cache age or the throttle
 * window, or else posts a request whose reply goes to Answered; that ends in Failed or Fetched,
 * which update the info and settle the task. Activate then copies the fetched map over the active
 * one if its stamp is newer. New values therefore show up in GetString only after a completed
 * Fetch followed by Activate.
 */
#include "firebase/remoteconfig/RemoteConfigClient.h"

#include "engine/core/Scene.h"
#include "firebase/FirebaseError.h"
#include "firebase/internal/Replies.h"
#include "platform/http/HttpClient.h"

namespace firebase::remoteconfig {

using engine::json::Json;
using platform::HttpRequest;
using platform::HttpResponse;

struct RemoteConfigClient::Impl : std::enable_shared_from_this<RemoteConfigClient::Impl> {
    FirebaseConfig config;
    platform::HttpClient* http = nullptr;
    std::string appInstanceId;
    Clock clock = SystemNowMs;
    ConfigInfo info;
    std::map<std::string, std::string> fetched, active;
    // Version stamps for the two maps, compared by Activate. They can run ahead of the real time,
    // which is kept in info.FetchTimeMs.
    std::int64_t fetchedAtMs = 0, activeAtMs = 0;
    // Tag of the last accepted reply that carried one, sent back so the server can answer 304.
    std::string etag;
    // Set exactly while a request is out; Fetch hands this task to further callers.
    std::optional<engine::Task<>> inFlight;

    // Updates the info before settling the task, so whoever reacts to the failure reads the final
    // state. FetchTimeMs stays, so the cache age still counts from the last success.
    void Failed(engine::TaskCompletionSource<>& source, FetchFailureReason reason, engine::Failure failure) {
        info.Status = LastFetchStatus::Failure;
        info.FailureReason = reason;
        // For a throttled reply Answered has already stored the end of the window, which must not
        // be overwritten here.
        if (reason != FetchFailureReason::Throttled) info.ThrottledEndTimeMs = clock();
        source.SetFailure(std::move(failure));
    }

    void Fetched(engine::TaskCompletionSource<>& source, std::int64_t now) {
        // Keeps the stamp strictly rising even if two fetches share a millisecond or the clock
        // steps back: with 1000 stored and now at 1000 it becomes 1001, so Activate still sees a
        // newer fetch.
        fetchedAtMs = std::max(now, fetchedAtMs + 1);
        info.FetchTimeMs = now;
        info.Status = LastFetchStatus::Success;
        info.FailureReason = FetchFailureReason::Invalid;
        source.SetResult();
    }

    void Answered(engine::TaskCompletionSource<>& source, const HttpResponse& response) {
        // Cleared before the task settles, so a continuation that calls Fetch again does not get
        // this finished task back.
        inFlight.reset();
        std::int64_t now = clock();
        const std::string what = "fetching the remote configuration";
        if (response.NetworkFailed()) {
            Failed(source, FetchFailureReason::Error, firebase::detail::NetworkFailure(what, response));
            return;
        }
        if (response.Status == 429) {
            double seconds = kDefaultThrottleSeconds;
            if (auto retry = response.Header("retry-after")) {
                try {
                    // stod throws when the header does not start with a number, such as a date,
                    // and the 60 second default stays. "0" is raised to 1, so a throttled reply
                    // holds fetches off for at least a second.
                    seconds = std::max(1.0, std::stod(std::string(*retry)));
                } catch (const std::exception&) {
                }
            }
            // With now at 5000 and a wait of 120 seconds the window ends at 125000. It has to be
            // set before Failed, which leaves it alone for this reason.
            info.ThrottledEndTimeMs = now + static_cast<std::int64_t>(seconds * 1000);
            Failed(source, FetchFailureReason::Throttled,
                   MakeFailure(ErrorCode::TooManyRequests, what + ": throttled (HTTP 429)"));
            return;
        }
        // Must be tested before the check for 200, or an unchanged configuration would count as an
        // error. The fetched map stays as it is and the cache age starts anew.
        if (response.Status == 304) {
            Fetched(source, now);
            return;
        }
        if (response.Status != 200) {
            Failed(source, FetchFailureReason::Error,
                   MakeFailure(ErrorCode::Failure, what + ": " + firebase::detail::DescribeStatus(response)));
            return;
        }
        auto reply = firebase::detail::ParseObject(response.Body);
        std::string state;
        if (reply && reply->contains("state") && (*reply)["state"].is_string()) state = (*reply)["state"].get<std::string>();
        bool hasEntries = reply && reply->contains("entries") && (*reply)["entries"].is_object();
        // A reply with entries but no usable state is read as an update; with neither, it is
        // rejected below and the fetched map is left untouched.
        if (reply && state.empty() && hasEntries) state = "UPDATE";
        if (!reply || (state != "UPDATE" && state != "NO_CHANGE" && state != "NO_TEMPLATE" && state != "EMPTY_CONFIG")) {
            Failed(source, FetchFailureReason::Error,
                   MakeFailure(ErrorCode::Failure, what + ": the reply is not a fetch reply (" +
                                                       firebase::detail::DescribeStatus(response) + ")"));
            return;
        }
        // An update replaces the whole map, so keys absent from the reply disappear. NO_CHANGE
        // enters neither branch and keeps the map.
        if (state == "UPDATE") {
            fetched.clear();
            if (hasEntries)
                for (const auto& [key, value] : (*reply)["entries"].items())
                    fetched[key] = value.is_string() ? value.get<std::string>() : value.dump();
        } else if (state == "NO_TEMPLATE" || state == "EMPTY_CONFIG") {
            fetched.clear();
        }
        // Stored only once the reply is accepted; a tag taken from a rejected reply could bring a
        // 304 for values that were never stored. A reply without a tag leaves the old one in
        // place.
        if (auto tag = response.Header("etag")) etag = std::string(*tag);
        Fetched(source, now);
    }
};

RemoteConfigClient::RemoteConfigClient(FirebaseConfig config, engine::Scene& scene, std::string appInstanceId)
    : _impl(std::make_shared<Impl>()) {
    _impl->config = std::move(config);
    _impl->http = &platform::HttpClient::ForScene(scene);
    _impl->appInstanceId = std::move(appInstanceId);
}

RemoteConfigClient::~RemoteConfigClient() = default;

// The order of the checks matters: a running request is shared first, then a young enough result
// succeeds even inside a throttle window, and only then does the window refuse the call.
engine::Task<> RemoteConfigClient::Fetch(std::uint64_t cacheExpirationSeconds) {
    Impl& impl = *_impl;
    if (impl.inFlight) return *impl.inFlight;
    std::int64_t now = impl.clock();
    // With 3600 seconds allowed and the last success 1000000 ms ago, 1000000 is below 3600000 and
    // no request goes out. Zero skips this test but not the throttle check.
    if (cacheExpirationSeconds > 0 && impl.info.FetchTimeMs > 0 &&
        now - impl.info.FetchTimeMs < static_cast<std::int64_t>(cacheExpirationSeconds) * 1000)
        return engine::CompletedTask();
    if (impl.info.Status == LastFetchStatus::Failure && impl.info.FailureReason == FetchFailureReason::Throttled &&
        now < impl.info.ThrottledEndTimeMs)
        return engine::Task<>::FromFailure(
            MakeFailure(ErrorCode::TooManyRequests, "fetching the remote configuration: throttled for now"));

    // Set only past the early returns, so calls answered without a request leave Info() as it was.
    impl.info.Status = LastFetchStatus::Pending;
    impl.info.FailureReason = FetchFailureReason::Invalid;
    Json body = {{"appInstanceId", impl.appInstanceId},
                 {"appInstanceIdToken", ""},
                 {"appId", impl.config.AppId},
                 {"platformVersion", "desktop"},
                 {"sdkVersion", "1"}};
    HttpRequest request = HttpRequest::Post(impl.config.RemoteConfigUrl + "?key=" + platform::UrlEncode(impl.config.ApiKey),
                                            body.dump(), "application/json");
    request.Headers.emplace_back("Accept", "application/json");
    if (!impl.etag.empty()) request.Headers.emplace_back("If-None-Match", impl.etag);
    request.TimeoutSeconds = impl.config.RequestTimeoutSeconds;

    engine::TaskCompletionSource<> source;
    // Must be stored before Start: if the reply came during that call, a later assignment would
    // leave a finished task here and no further fetch would go out.
    impl.inFlight = source.GetTask();
    // The weak pointer lets the client be destroyed while the request runs; the waiting task is
    // then canceled instead of staying open.
    std::weak_ptr<Impl> weak = _impl;
    impl.http->Start(std::move(request), [weak, source](const HttpResponse& response) mutable {
        if (auto self = weak.lock()) self->Answered(source, response);
        else source.SetCanceled();
    });
    return source.GetTask();
}

engine::Task<bool> RemoteConfigClient::Activate() {
    Impl& impl = *_impl;
    bool newer = impl.fetchedAtMs > impl.activeAtMs;
    if (newer) {
        // A copy, so the fetched map remains the base for a later 304 or NO_CHANGE. A second call
        // without a new fetch finds equal stamps and returns false.
        impl.active = impl.fetched;
        impl.activeAtMs = impl.fetchedAtMs;
    }
    return engine::TaskFromResult(newer);
}

const ConfigInfo& RemoteConfigClient::Info() const { return _impl->info; }

std::string RemoteConfigClient::GetString(const std::string& key) const { return GetValue(key).value_or(""); }

// Reads the active map only. Unlike GetString, it tells a missing key from one whose value is
// empty.
std::optional<std::string> RemoteConfigClient::GetValue(const std::string& key) const {
    auto it = _impl->active.find(key);
    if (it == _impl->active.end()) return std::nullopt;
    return it->second;
}

// Refers to the live map, whose contents change with an Activate that returns true.
const std::map<std::string, std::string>& RemoteConfigClient::ActiveValues() const { return _impl->active; }

const FirebaseConfig& RemoteConfigClient::Config() const { return _impl->config; }

// Times already stored are not converted; later checks compare them with readings of the new
// clock.
void RemoteConfigClient::SetClock(Clock clock) { _impl->clock = std::move(clock); }

} // namespace firebase::remoteconfig
