/*
 * Compiles route patterns into segments once and matches request paths against them. The
 * constructor fills _compiled in step with _routes, then tests each pair of routes with Ambiguous.
 * Find splits the path with the same SplitPath, tries the routes in turn and keeps the match that
 * Better ranks highest. Ambiguous and Better depend on each other: two routes that pass the first
 * and still take the same request must differ in something the second ranks, so a change to one
 * needs a matching change to the other.
 */
#include "backend/server/RouteTable.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace backend::server {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Whether some text could start with both prefixes (one is a prefix of the other).
bool PrefixesMeet(std::string_view a, std::string_view b) {
    return StartsWith(a, b) || StartsWith(b, a);
}

bool SuffixesMeet(std::string_view a, std::string_view b) {
    return EndsWith(a, b) || EndsWith(b, a);
}

bool TakesAnyMethod(const Route& route) { return route.methods.empty(); }

bool TakesMethod(const Route& route, const std::string& method) {
    return TakesAnyMethod(route) || std::find(route.methods.begin(), route.methods.end(), method) != route.methods.end();
}

// A route that lists its methods never clashes with one that takes any, because Better prefers the
// list. Two lists meet when they share a method: GET,HEAD meets HEAD but not POST.
bool MethodsMeet(const Route& a, const Route& b) {
    if (TakesAnyMethod(a) || TakesAnyMethod(b)) return TakesAnyMethod(a) && TakesAnyMethod(b);
    return std::any_of(a.methods.begin(), a.methods.end(), [&b](const std::string& m) { return TakesMethod(b, m); });
}

struct PathSegment {
    std::string_view text;
    std::size_t offset; // where the segment starts in the path
};

// Needs a path that starts with '/', since it begins at index 1. "/" gives one empty segment;
// "/a/b" gives "a" at offset 1 and "b" at 3; "/a/" gives "a" and an empty one, so a trailing slash
// counts. The views point into the caller's text, which must outlive them.
std::vector<PathSegment> SplitPath(std::string_view path) {
    std::vector<PathSegment> segments;
    std::size_t start = 1;
    while (true) {
        std::size_t slash = path.find('/', start);
        std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        segments.push_back({path.substr(start, end - start), start});
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return segments;
}

} // namespace

bool WantsEventStream(const HttpRequest& request) {
    if (request.method != "GET") return false;
    const std::string* accept = request.Header("accept");
    // A substring search, so the type is also found within a list such as "text/html,
    // text/event-stream".
    return accept && accept->find("text/event-stream") != std::string::npos;
}

RouteTable::RouteTable(std::vector<Route> routes) : _routes(std::move(routes)) {
    for (const Route& route : _routes) {
        if (route.pattern.empty() || route.pattern[0] != '/')
            throw std::logic_error("a route pattern starts with '/': " + Describe(route));
        // RouteDispatcher takes an AnswerHandler out of such a route without asking; another kind
        // would throw there while a request is being served.
        if (route.thread != RouteThread::Database && !std::holds_alternative<AnswerHandler>(route.handler))
            throw std::logic_error("a route off the database thread answers at once: " + Describe(route));
        Compiled compiled;
        for (const PathSegment& part : SplitPath(route.pattern)) {
            // A rest segment swallows the remaining path, so nothing after it could ever match.
            // The test looks back at the previous segment once another one follows.
            if (!compiled.empty() && (compiled.back().kind == Kind::Rest || compiled.back().kind == Kind::AffixedRest))
                throw std::logic_error("the rest of the path ends a pattern: " + Describe(route));
            Segment segment;
            std::size_t open = part.text.find('{');
            if (open == std::string_view::npos) {
                if (part.text.find('}') != std::string_view::npos)
                    throw std::logic_error("a stray '}' in a route pattern: " + Describe(route));
                segment.prefix = part.text;
                compiled.push_back(std::move(segment));
                continue;
            }
            std::size_t close = part.text.find('}', open);
            // Refuses an unclosed "{id", an empty "{}", a second parameter as in "{a}{b}", and a
            // '}' ahead of the '{'.
            if (close == std::string_view::npos || close == open + 1 ||
                part.text.find_first_of("{}", close + 1) != std::string_view::npos ||
                part.text.find('}') < open)
                throw std::logic_error("a malformed parameter in a route pattern: " + Describe(route));
            // "v{id}.json" gives prefix "v", name "id" and suffix ".json", an AffixedParam.
            // "{path...}" gives name "path" and kind Rest.
            segment.prefix = part.text.substr(0, open);
            segment.suffix = part.text.substr(close + 1);
            segment.name = part.text.substr(open + 1, close - open - 1);
            bool affixed = !segment.prefix.empty() || !segment.suffix.empty();
            if (EndsWith(segment.name, "...")) {
                segment.name.resize(segment.name.size() - 3);
                if (!segment.suffix.empty())
                    throw std::logic_error("the rest of the path takes no suffix: " + Describe(route));
                segment.kind = affixed ? Kind::AffixedRest : Kind::Rest;
            } else {
                segment.kind = affixed ? Kind::AffixedParam : Kind::Param;
            }
            compiled.push_back(std::move(segment));
        }
        _compiled.push_back(std::move(compiled));
    }
    for (std::size_t a = 0; a < _routes.size(); ++a) {
        for (std::size_t b = a + 1; b < _routes.size(); ++b) {
            if (Ambiguous(_compiled[a], _routes[a], _compiled[b], _routes[b]))
                throw std::logic_error("two routes take the same requests: " + Describe(_routes[a]) + " and " +
                                       Describe(_routes[b]));
        }
    }
}

// The first position, from the left, where the kinds differ decides: "/a/{x}" beats "/{y}/b" for
// "/a/b", as a literal outranks a parameter. Only then do the event stream flag and a method list
// count. A full tie gives false.
bool RouteTable::Better(const Compiled& a, const Route& ra, const Compiled& b, const Route& rb) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i].kind != b[i].kind) return a[i].kind > b[i].kind;
    }
    if (ra.eventStream != rb.eventStream) return ra.eventStream;
    return !TakesAnyMethod(ra) && TakesAnyMethod(rb);
}

bool RouteTable::Ambiguous(const Compiled& a, const Route& ra, const Compiled& b, const Route& rb) {
    // Patterns of different length can share a path only when the shorter ends in a rest segment.
    // The longer one has another kind at that position, so Better can choose: for "/a/b/c", the
    // pattern "/a/b/c" beats "/a/{r...}".
    if (a.size() != b.size() || ra.eventStream != rb.eventStream || !MethodsMeet(ra, rb)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Segment& x = a[i];
        const Segment& y = b[i];
        if (x.kind != y.kind) return false; // one of them always wins
        switch (x.kind) {
        case Kind::Literal:
            if (x.prefix != y.prefix) return false;
            break;
        case Kind::AffixedParam:
        case Kind::AffixedRest:
            // "a{x}" and "ab{y}" both take "abc" and so may clash; "a{x}" and "b{y}" have no text
            // in common.
            if (!PrefixesMeet(x.prefix, y.prefix) || !SuffixesMeet(x.suffix, y.suffix)) return false;
            break;
        case Kind::Param:
        case Kind::Rest:
            break;
        }
    }
    return true;
}

// The returned route pointer leads into _routes, so a Match must not outlive the table; the
// parameters are copies.
std::optional<RouteTable::Match> RouteTable::Find(const HttpRequest& request) const {
    std::string_view path = request.path;
    if (path.empty() || path[0] != '/') return std::nullopt;
    const std::vector<PathSegment> parts = SplitPath(path);
    const bool stream = WantsEventStream(request);

    std::optional<Match> best;
    std::size_t bestIndex = 0;
    for (std::size_t r = 0; r < _routes.size(); ++r) {
        const Route& route = _routes[r];
        // An event stream route is skipped unless the request asks for a stream. An ordinary route
        // still takes such a request when no stream route fits.
        if (!TakesMethod(route, request.method) || (route.eventStream && !stream)) continue;
        const Compiled& pattern = _compiled[r];
        Match match{&route, {}};
        bool matches = true;
        std::size_t i = 0;
        for (; i < pattern.size() && matches; ++i) {
            const Segment& segment = pattern[i];
            if (i >= parts.size()) {
                matches = false;
                break;
            }
            std::string_view text = parts[i].text;
            switch (segment.kind) {
            case Kind::Literal:
                matches = text == segment.prefix;
                break;
            case Kind::Param:
                matches = !text.empty();
                if (matches) match.params[segment.name] = text;
                break;
            case Kind::AffixedParam:
                // The strict comparison demands at least one character for the parameter and keeps
                // prefix and suffix from overlapping. With "v{id}.json", "v1.json" gives "1" and
                // "v.json" does not match.
                matches = text.size() > segment.prefix.size() + segment.suffix.size() &&
                          StartsWith(text, segment.prefix) && EndsWith(text, segment.suffix);
                if (matches)
                    match.params[segment.name] = text.substr(
                        segment.prefix.size(), text.size() - segment.prefix.size() - segment.suffix.size());
                break;
            case Kind::Rest:
            case Kind::AffixedRest: {
                // Reads on from the segment's offset in the whole path, slashes included.
                // "/files/{p...}" takes "/files/a/b" with p "a/b" and "/files/" with p empty, but
                // not "/files", which has no second segment.
                std::string_view rest = path.substr(parts[i].offset);
                matches = StartsWith(rest, segment.prefix);
                if (matches) match.params[segment.name] = rest.substr(segment.prefix.size());
                i = parts.size() - 1; // the rest takes every remaining segment
                break;
            }
            }
        }
        // Here i counts the path segments used. Pattern "/a" stops at 1 on the path "/a/b", which
        // has 2, so it does not match.
        if (!matches || i != parts.size()) continue;
        if (!best || Better(pattern, route, _compiled[bestIndex], *best->route)) {
            best = std::move(match);
            bestIndex = r;
        }
    }
    return best;
}

// An empty method list, which stands for any method, shows as "*".
std::string Describe(const Route& route) {
    std::string methods;
    for (const std::string& method : route.methods) methods += (methods.empty() ? "" : ",") + method;
    std::string text = (methods.empty() ? std::string("*") : methods) + " " + route.pattern;
    if (route.eventStream) text += " (event stream)";
    switch (route.thread) {
    case RouteThread::Database: text += " database"; break;
    case RouteThread::Service: text += " service"; break;
    case RouteThread::Pool: text += " pool"; break;
    case RouteThread::Functions: text += " functions"; break;
    }
    if (route.credential == Credential::IdToken) text += " id-token";
    if (route.credential == Credential::AdminSecret) text += " admin-secret";
    return text;
}

} // namespace backend::server
