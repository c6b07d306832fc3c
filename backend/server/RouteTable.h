#pragma once
// The server's route table: finds the one route that takes a request. Built
// once from every service's routes; refuses at construction a pattern it
// cannot read and two routes that would take the same request with equal
// precedence, so the order in which services list their routes never
// decides who answers.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend/http/Route.h"

namespace backend::server {

// True for a GET that asks for an event stream (Accept: text/event-stream).
bool WantsEventStream(const HttpRequest& request);

class RouteTable {
public:
    // Throws std::logic_error for a malformed pattern, a reply or exchange
    // handler on the service thread, or two ambiguous routes.
    explicit RouteTable(std::vector<Route> routes);

    struct Match {
        const Route* route = nullptr;
        std::map<std::string, std::string> params;
    };
    // Reads the method, the path and the Accept header only, so a request
    // can be routed before its body is read. Nothing when no route takes it.
    std::optional<Match> Find(const HttpRequest& request) const;

    const std::vector<Route>& Routes() const { return _routes; }

private:
    // Kinds in rising precedence.
    enum class Kind { Rest, AffixedRest, Param, AffixedParam, Literal };
    struct Segment {
        Kind kind = Kind::Literal;
        std::string prefix; // the whole text of a literal segment
        std::string suffix;
        std::string name;
    };
    using Compiled = std::vector<Segment>;
    static bool Better(const Compiled& a, const Route& ra, const Compiled& b, const Route& rb);
    static bool Ambiguous(const Compiled& a, const Route& ra, const Compiled& b, const Route& rb);

    std::vector<Route> _routes;
    std::vector<Compiled> _compiled; // one per route, same order
};

// "GET,HEAD /index.html service" and the like, for listings and errors.
std::string Describe(const Route& route);

} // namespace backend::server
