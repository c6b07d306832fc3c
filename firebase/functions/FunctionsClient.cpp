/*
 * Builds a GET for a named function and hands the reply back as a task. Call and CallRaw differ
 * only in how they judge the reply: both take the request from Request and give it to Impl::Start,
 * which waits for an ID token before passing it to the HTTP client. The callbacks hold copies of
 * the task source and the HTTP client pointer, not the Impl, so a call under way does not need the
 * FunctionsClient any more.
 */
#include "firebase/functions/FunctionsClient.h"

#include "engine/core/Scene.h"
#include "firebase/FirebaseError.h"
#include "firebase/internal/Replies.h"
#include "platform/http/HttpClient.h"

namespace firebase::functions {

using platform::HttpRequest;
using platform::HttpResponse;

struct FunctionsClient::Impl {
    FirebaseConfig config;
    platform::HttpClient* http = nullptr;
    auth::AuthClient* auth = nullptr;

    // Sends the request with the ID token, once one is at hand.
    void Start(HttpRequest request, std::function<void(const HttpResponse&)> done) {
        // The callback moves the request and done out of itself, so it can serve one call only.
        firebase::detail::WithIdToken(auth, false, [http = http, request = std::move(request),
                                                    done = std::move(done)](const std::string& token) mutable {
            // An empty token means no account or no usable token; the request then goes out
            // without the header instead of with a bare "Bearer ".
            if (!token.empty()) request.Headers.emplace_back("Authorization", "Bearer " + token);
            http->Start(std::move(request), std::move(done));
        });
    }
};

FunctionsClient::FunctionsClient(FirebaseConfig config, engine::Scene& scene, auth::AuthClient* auth)
    : _impl(std::make_shared<Impl>()) {
    _impl->config = std::move(config);
    _impl->http = &platform::HttpClient::ForScene(scene);
    _impl->auth = auth;
}

FunctionsClient::~FunctionsClient() = default;

std::string FunctionsClient::Url(std::string_view function, std::string_view parameter) const {
    std::string url = _impl->config.FunctionsUrl;
    // The empty test must come first, since back() on an empty string is undefined.
    if (url.empty() || url.back() != '/') url += '/';
    url += function;
    url += '?';
    url += parameter;
    return url;
}

HttpRequest FunctionsClient::Request(std::string_view function, std::string_view parameter) const {
    HttpRequest request = HttpRequest::Get(Url(function, parameter));
    request.TimeoutSeconds = _impl->config.RequestTimeoutSeconds;
    return request;
}

engine::Task<HttpResponse> FunctionsClient::CallRaw(std::string_view function, std::string_view parameter) {
    engine::TaskCompletionSource<HttpResponse> source;
    // The name is copied into a string because the view may be gone by the time the reply arrives.
    std::string what = "calling " + std::string(function);
    _impl->Start(Request(function, parameter), [source, what](const HttpResponse& response) mutable {
        // A 404 or 500 is still a result here; only a missing answer faults the task.
        if (response.NetworkFailed()) source.SetFailure(firebase::detail::NetworkFailure(what, response));
        else source.SetResult(response);
    });
    return source.GetTask();
}

engine::Task<std::string> FunctionsClient::Call(std::string_view function, std::string_view parameter) {
    engine::TaskCompletionSource<std::string> source;
    std::string what = "calling " + std::string(function);
    _impl->Start(Request(function, parameter), [source, what](const HttpResponse& response) mutable {
        if (response.NetworkFailed()) source.SetFailure(firebase::detail::NetworkFailure(what, response));
        else if (!response.IsSuccess())
            source.SetFailure(MakeFailure(response.Status == 429 ? ErrorCode::TooManyRequests : ErrorCode::Failure,
                                          what + ": " + firebase::detail::DescribeStatus(response)));
        else source.SetResult(response.Body);
    });
    return source.GetTask();
}

const FirebaseConfig& FunctionsClient::Config() const { return _impl->config; }

} // namespace firebase::functions
