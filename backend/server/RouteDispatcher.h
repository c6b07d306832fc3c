#pragma once
// Runs the route that takes a request: checks the route's credential, then
// calls its handler on the route's thread. Called on the network thread for
// every request the server reads.

#include <functional>
#include <memory>
#include <string>

#include "backend/server/HttpServer.h"
#include "backend/server/RouteTable.h"

namespace backend::server {

struct DispatchOptions {
    // Runs a job on the service thread.
    std::function<void(std::function<void()>)> postToService;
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

private:
    std::optional<HttpResponse> CheckCredential(const Route& route, HttpRequest& request) const;

    RouteTable _table;
    DispatchOptions _options;
};

// The bearer token of "Authorization: Bearer <token>"; empty when there is none.
std::string BearerToken(const HttpRequest& request);

} // namespace backend::server
