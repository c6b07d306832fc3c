#pragma once
// One entry of the server's route table: which requests it takes (methods,
// a path pattern, whether it is an event stream), the thread its handler
// runs on, the credential the server checks before calling it, and the
// handler itself. Services list their routes; the server dispatches from
// the table, so every path the backend answers can be listed in one place.
//
// Path patterns are matched segment by segment against the decoded path:
//   "/functions/GenerateId"         literal segments
//   "/v0/b/{bucket}/o"              {name}: one non-empty segment
//   "/v1/.../{namespace}:fetch"     a parameter with a literal prefix or suffix
//   "/functions/{name...}"          last segment only: the rest of the path,
//                                   '/' included, possibly empty
// Where several routes take a request, the most specific pattern wins (a
// literal segment over a parameter over the rest of the path, compared from
// the left), then an event-stream route over a plain one, then a route that
// lists the method over one that takes any method.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "backend/http/HttpMessage.h"

namespace backend {

namespace server {
class Exchange;
}

enum class RouteThread {
    // The network thread, which owns the database: the handler must not block.
    Database,
    // The service thread: one request at a time, blocking file work allowed.
    Service,
    // The hashing pool, one thread per core: handlers that mostly compute
    // (a password hash) and run side by side, so they share state only
    // through what is safe between threads.
    Pool,
    // The functions thread: its own queue, so an id never waits behind a
    // sign-up.
    Functions,
};

enum class Credential {
    None,        // the handler decides (rules, optional tokens)
    IdToken,     // a valid ID token of this backend in "Authorization: Bearer"
    AdminSecret, // the data directory's admin secret in "Authorization: Bearer"
};

// Answers at once; runs on the route's thread.
using AnswerHandler = std::function<HttpResponse(const HttpRequest&)>;
// Replies exactly once, possibly later (after a commit); database-thread routes only.
using ReplyHandler = std::function<void(const HttpRequest&, std::function<void(HttpResponse)> reply)>;
// Replies through the exchange or turns it into an event stream;
// database-thread routes only.
using ExchangeHandler = std::function<void(HttpRequest&&, std::shared_ptr<server::Exchange>)>;

// Decides from a request's header alone (no body) whether to refuse it, so a
// large body is not read for nothing. Runs on the network thread.
using ScreenHandler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

struct Route {
    std::vector<std::string> methods = {}; // upper case; empty: any method
    std::string pattern = {};
    RouteThread thread = RouteThread::Service;
    Credential credential = Credential::None;
    bool eventStream = false; // takes only GETs that accept text/event-stream
    std::variant<AnswerHandler, ReplyHandler, ExchangeHandler> handler = {};
    // Optional: what the route refuses before a large body is read (a bad
    // token). The credential above is checked before it.
    ScreenHandler screen = {};
};

// One service of the backend (accounts, file store, functions, ...): the
// routes it answers. The backend builds every service's routes into the
// server's table once, at start.
class Service {
public:
    virtual ~Service() = default;
    virtual std::vector<Route> Routes() = 0;
};

} // namespace backend
