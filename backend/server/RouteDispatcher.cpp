/*
 * Takes a request from route lookup to its reply. Dispatch finds the route, moves the path
 * parameters into the request, checks the credential, then calls the handler directly or posts a
 * job to the route's thread. Screen makes the same lookup and check from the head alone. In both,
 * an empty result of CheckCredential means go on and a reply means refused. A posted job holds
 * this and a pointer into the route table, so the dispatcher must outlive the jobs it posts.
 */
#include "backend/server/RouteDispatcher.h"

#include <string_view>

#include "backend/admin/AdminSecret.h"
#include "backend/common/ErrorReplies.h"

namespace backend::server {
std::string BearerToken(const HttpRequest& request) {
    const std::string* authorization = request.Header("authorization");
    constexpr std::string_view bearer = "Bearer ";
    // A value shorter than the seven characters of the prefix compares unequal, so substr below
    // never starts past the end.
    if (!authorization || authorization->compare(0, bearer.size(), bearer) != 0) return {};
    return authorization->substr(bearer.size());
}

HttpResponse BusyReply() {
    HttpResponse busy = CodedError(503, "The server is busy; try again in a moment.", "UNAVAILABLE");
    busy.headers.emplace_back("Retry-After", std::to_string(kBusyRetryAfterSeconds));
    return busy;
}

RouteDispatcher::RouteDispatcher(RouteTable table, DispatchOptions options)
    : _table(std::move(table)),
      _options(std::move(options)),
      _dropped(std::make_unique<BurstLog>(_options.log, "requests dropped, their clients gone")) {}

// The request is not const because an ID token's verified result is stored in request.auth for the
// handler to read.
std::optional<HttpResponse> RouteDispatcher::CheckCredential(const Route& route, HttpRequest& request) const {
    switch (route.credential) {
    case Credential::None:
        return std::nullopt;
    case Credential::AdminSecret: {
        const std::string* authorization = request.Header("authorization");
        constexpr std::string_view bearer = "Bearer ";
        if (!authorization || authorization->compare(0, bearer.size(), bearer) != 0 ||
            !admin::SecretsEqual(std::string_view(*authorization).substr(bearer.size()), _options.adminSecret))
            return DatabaseError(401, "Permission denied");
        return std::nullopt;
    }
    case Credential::IdToken: {
        std::string token = BearerToken(request);
        if (!token.empty() && _options.verifier) request.auth = _options.verifier->Verify(token);
        if (!request.auth) return CodedError(401, "The request needs a valid ID token.", "UNAUTHENTICATED");
        return std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<HttpResponse> RouteDispatcher::Screen(const HttpRequest& head) const {
    auto match = _table.Find(head);
    if (!match) return CodedError(404, "Not Found");
    const Route& route = *match->route;
    // Works on a copy, so that route.screen sees the parameters and auth while the caller's head
    // stays unchanged.
    HttpRequest request = head;
    request.params = std::move(match->params);
    if (auto refused = CheckCredential(route, request)) return refused;
    if (route.screen) return route.screen(request);
    return std::nullopt;
}

void RouteDispatcher::Dispatch(HttpRequest&& request, std::shared_ptr<Exchange> exchange) const {
    auto match = _table.Find(request);
    if (!match) return exchange->Reply(CodedError(404, "Not Found"));
    const Route& route = *match->route;
    request.params = std::move(match->params);
    if (auto refused = CheckCredential(route, request)) return exchange->Reply(std::move(*refused));

    // Database routes run within this call. An answering handler replies at once, a reply handler
    // gets a callback that keeps the exchange alive until it is used, and an exchange handler
    // takes over both request and exchange.
    if (route.thread == RouteThread::Database) {
        if (auto* answer = std::get_if<AnswerHandler>(&route.handler)) return exchange->Reply((*answer)(request));
        if (auto* later = std::get_if<ReplyHandler>(&route.handler))
            return (*later)(request, [exchange](HttpResponse response) { exchange->Reply(std::move(response)); });
        return std::get<ExchangeHandler>(route.handler)(std::move(request), std::move(exchange));
    }
    // The table holds only answering handlers off the database thread.
    const AnswerHandler* answer = &std::get<AnswerHandler>(route.handler);
    // The request moves into the job but the exchange is copied, since the last line still needs
    // it to answer when the post is refused.
    auto job = [this, answer, request = std::move(request), exchange] {
        if (exchange->ClientGone()) {
            _dropped->Note([&] {
                // Cuts the path to 300 bytes and masks control characters, so a request cannot
                // break the log line: "/a\nb" is logged as "/a?b".
                std::string path = request.path.substr(0, 300);
                for (char& c : path)
                    if (static_cast<unsigned char>(c) < 32) c = '?';
                return request.method + " " + path + ": dropped unrun, its client is gone";
            });
            return exchange->Abandon();
        }
        HttpResponse response;
        // An exception must not escape into the thread that runs the job. Its text goes to the
        // log, and the client gets a 500 without it.
        try {
            response = (*answer)(request);
        } catch (const std::exception& e) {
            if (_options.log) _options.log(std::string("service failure: ") + e.what());
            response = HttpResponse::Json(500, R"({"error":{"code":500,"message":"Internal error"}})");
        } catch (...) {
            if (_options.log) _options.log("service failure");
            response = HttpResponse::Json(500, R"({"error":{"code":500,"message":"Internal error"}})");
        }
        exchange->Reply(std::move(response));
    };
    if (!_options.post(route.thread, std::move(job))) exchange->Reply(BusyReply());
}

} // namespace backend::server
