#pragma once
// Runs the route that takes a request: checks the route's credential, then
// calls its handler on the route's thread. Called on the network thread for
// every request the server reads. A thread whose queue is full gets no more:
// the client hears 503 with Retry-After at once and may try again. A request
// whose client has left while it waited for its thread is dropped unrun.

#include <functional>
#include <memory>
#include <string>

#include "backend/common/BurstLog.h"
#include "backend/server/HttpServer.h"
#include "backend/server/RouteTable.h"

namespace backend::server {

struct DispatchOptions {
    // Runs a job on a route's thread (service, pool or functions): false when
    // that thread's queue is full, and the request is answered 503 at once.
    std::function<bool(RouteThread, std::function<void()>)> post;
    // Checks the ID tokens of routes that need one.
    const IdTokenVerifier* verifier = nullptr;
    // The secret of routes that need the admin secret.
    std::string adminSecret;
    std::function<void(const std::string&)> log;
};

class RouteDispatcher {
public:
    RouteDispatcher(RouteTable table, DispatchOptions options);

    void Dispatch(HttpRequest&& request, std::shared_ptr<Exchange> exchange) const;
    // Before a large body is read: the reply that refuses the request from
    // its header alone (no route, a missing credential, the route's screen).
    std::optional<HttpResponse> Screen(const HttpRequest& head) const;

    const RouteTable& Table() const { return _table; }
    // Once a second: sums up the requests dropped since (see BurstLog).
    void Tick() const { _dropped->Tick(); }

private:
    std::optional<HttpResponse> CheckCredential(const Route& route, HttpRequest& request) const;

    RouteTable _table;
    DispatchOptions _options;
    std::unique_ptr<BurstLog> _dropped;
};

// What a request hears when the thread of its route is full: 503, come back
// after kBusyRetryAfterSeconds.
constexpr int kBusyRetryAfterSeconds = 1;
HttpResponse BusyReply();

// The bearer token of "Authorization: Bearer <token>"; empty when there is none.
std::string BearerToken(const HttpRequest& request);

} // namespace backend::server
