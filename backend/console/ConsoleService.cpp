/*
 * Puts the console on the web: it signs people in, serves the page's files and guards the calls
 * before AnswerApi gets them. A sign-in passes the gate, opens a session and sets its cookie;
 * later requests are matched to the session by that cookie, and those that change something must
 * also send the session's form token. Database writes come in through OnDatabaseWrite, which
 * refreshes the node cache and then tells the open pages. The state is shared in Impl, which the
 * route handlers hold by reference, so the service must outlive its routes.
 */
#include "backend/console/ConsoleService.h"

#include "backend/admin/AdminSecret.h"
#include "backend/admin/ShopChat.h"
#include "backend/common/Encoding.h"
#include "backend/common/Html.h"
#include "backend/console/ConsoleApi.h"
#include "backend/console/ConsoleEvents.h"
#include "backend/console/ConsoleSessions.h"
#include "backend/console/SignInGate.h"
#include "backend/console/WebFiles.h"
#include "backend/server/HttpServer.h"

namespace backend::console {

namespace {

// What every console answer carries: no other site may frame it or load
// anything into it, and nothing of it is cached.
void Harden(HttpResponse& response) {
    // What is not named here is blocked by default-src 'none'. Inline scripts and styles are
    // blocked too, so the console's pages must keep both in files of their own.
    response.headers.emplace_back("Content-Security-Policy",
                                  "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
                                  "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    // Makes the browser keep to the declared type, so ContentTypeOf has to be right for each file.
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.headers.emplace_back("X-Frame-Options", "DENY");
    response.headers.emplace_back("Referrer-Policy", "same-origin");
    response.headers.emplace_back("Cache-Control", "no-store");
}

HttpResponse Hardened(HttpResponse response) {
    Harden(response);
    return response;
}

std::string ContentTypeOf(std::string_view name) {
    auto ends = [name](std::string_view suffix) {
        // The size is compared first because the subtraction would wrap around for a name shorter
        // than the suffix. Names with none of the endings below count as HTML.
        return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
    };
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".svg")) return "image/svg+xml";
    return "text/html; charset=utf-8";
}

HttpResponse FileReply(const WebFile& file) {
    HttpResponse response;
    response.contentType = ContentTypeOf(file.name);
    response.body = std::string(file.Text());
    return Hardened(std::move(response));
}

HttpResponse Redirect(const std::string& to) {
    HttpResponse response;
    // 303 makes the browser follow with a GET, so reloading the console after signing in does not
    // post the form again.
    response.status = 303;
    response.contentType = "text/plain; charset=utf-8";
    response.headers.emplace_back("Location", to);
    return Hardened(std::move(response));
}

// The sign-in page, with a message when there is one.
HttpResponse SignInPage(int status, const std::string& message) {
    const WebFile* file = FindWebFile("signin.html");
    std::string page = file ? std::string(file->Text()) : "";
    const std::string slot = "<!--message-->";
    // The slot is replaced even without a message, which takes the marker out of the page. The
    // message is escaped because it lands inside HTML.
    if (auto at = page.find(slot); at != std::string::npos)
        page.replace(at, slot.size(),
                     message.empty() ? "" : "<p class=\"notice error\" role=\"alert\">" + html::Escape(message) + "</p>");
    HttpResponse response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    response.body = std::move(page);
    return Hardened(std::move(response));
}

// The value of the session cookie; empty when the request has none.
std::string SessionCookie(const HttpRequest& request) {
    const std::string* header = request.Header("cookie");
    if (!header) return "";
    // The equals sign belongs to the name compared, so a cookie whose name merely starts with the
    // same letters does not match.
    const std::string name = std::string(kSessionCookie) + "=";
    std::string_view rest(*header);
    // Goes through the header part by part, as in "a=1; b=2": cuts at the semicolon, drops the
    // blanks in front and returns the first match. Without a semicolon, substr takes all that is
    // left.
    while (!rest.empty()) {
        const auto end = rest.find(';');
        std::string_view part = rest.substr(0, end);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        if (part.substr(0, name.size()) == name) return std::string(part.substr(name.size()));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return "";
}

// Used for setting and for clearing, since a browser replaces a cookie only when name and path
// agree. A maxAgeSeconds of 0 makes it drop the cookie at once. HttpOnly keeps the id from the
// page's scripts, which use the form token instead.
std::string CookieHeader(const std::string& value, std::int64_t maxAgeSeconds) {
    return std::string(kSessionCookie) + "=" + value + "; Path=/console; Max-Age=" + std::to_string(maxAgeSeconds) +
           "; HttpOnly; SameSite=Strict";
}

// A form posted from another site: its Origin names another host.
bool FromElsewhere(const HttpRequest& request) {
    const std::string* origin = request.Header("origin");
    const std::string* host = request.Header("host");
    // A request without an Origin counts as the console's own; one with an Origin but no Host to
    // compare it with does not. Both schemes are accepted, and an Origin of "null" matches
    // neither.
    if (!origin) return false;
    if (!host) return true;
    return *origin != "http://" + *host && *origin != "https://" + *host;
}

// Splits at each slash: "orders/A1/state" gives three segments. A slash at the end adds none, so
// "orders/" is the same as "orders", but a double slash gives an empty segment in between.
std::vector<std::string> Segments(std::string_view rest) {
    std::vector<std::string> segments;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        segments.emplace_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return segments;
}

} // namespace

// Holds all the parts of the console and the request handling that needs more than one of them.
// The members refer to one another, so their order of declaration matters.
struct ConsoleService::Impl {
    Impl(const ServiceContext& context, std::string adminSecret, storage::StorageService& storage,
         std::function<std::int64_t()> nowMs)
        : sessions(nowMs, kSessionLifetimeMs),
          gate(adminSecret, context.dataDir, nowMs),
          events(sessions),
          data(admin::ConnectShopData(context.publicBaseUrl, adminSecret)),
          push(admin::OpenShopPush(context.dataDir, context.settings, context.publicBaseUrl)),
          nodes({"OrderData", "ProfileData", "ShopItemData"}),
          shop{*data, *push, admin::ChatSenderOf(context.settings), storage, context.dataDir, nodes} {}

    // The form token of the request's session; nothing when it has none.
    std::optional<std::string> Session(const HttpRequest& request) { return sessions.FormToken(SessionCookie(request)); }

    // The refusal of a request that may not reach the console's calls; nothing when it may.
    std::optional<HttpResponse> Refusal(const HttpRequest& request) {
        // The session is checked first, so a missing one gives 401 even when the token is wrong as
        // well. GET and HEAD need no token. A browser sends the cookie by itself, but the header
        // has to be set by a script that has read the token from the session call.
        auto token = Session(request);
        if (!token) return Hardened(ApiError(401, "sign in to the console first"));
        if (request.method != "GET" && request.method != "HEAD") {
            const std::string* sent = request.Header(kFormTokenHeader);
            if (!sent || !admin::SecretsEqual(*sent, *token))
                return Hardened(ApiError(403, "the page's form token is missing or wrong; reload the console"));
        }
        return std::nullopt;
    }

    HttpResponse SignIn(const HttpRequest& request) {
        if (FromElsewhere(request)) return SignInPage(403, "Sign in from the console's own page.");
        auto form = encoding::ParseFormBody(request.body);
        // A body that cannot be parsed or has no secret field goes to the gate as an empty secret,
        // so it gets the gate's verdict like other tries.
        const std::string secret = form && form->count("secret") ? (*form)["secret"] : "";
        switch (gate.Check(request.remoteAddress, secret)) {
        case SignInVerdict::Accepted: {
            OpenedSession opened = sessions.Open();
            HttpResponse response = Redirect("/console/");
            // The lifetime is kept in milliseconds while Max-Age counts seconds, hence the
            // division; cookie and session are given the same lifetime.
            response.headers.emplace_back("Set-Cookie", CookieHeader(opened.id, kSessionLifetimeMs / 1000));
            return response;
        }
        case SignInVerdict::Refused:
            return SignInPage(401, "That is not the shop's secret or console password.");
        case SignInVerdict::LockedOut: {
            HttpResponse response = SignInPage(
                429, "Too many wrong tries from this address: signing in is locked for a few minutes.");
            response.headers.emplace_back("Retry-After", std::to_string(gate.RetryAfterSeconds()));
            return response;
        }
        }
        // Reached only if Check gives a verdict that has no case above.
        return SignInPage(500, "");
    }

    HttpResponse Api(const HttpRequest& request) {
        // Asked again although the route's screen has already asked: the session may have ended
        // while the body was coming in.
        if (auto refusal = Refusal(request)) return *refusal;
        // The route's pattern ensures the prefix; substr would throw on a path shorter than that.
        const std::vector<std::string> path = Segments(std::string_view(request.path).substr(std::string_view("/console/api/").size()));
        // The session and signout calls are answered here because ShopAccess, all that AnswerApi
        // gets, does not reach the sessions. The page fetches its form token with the first of
        // them.
        if (path.size() == 1 && path[0] == "session" && request.method == "GET")
            return Hardened(JsonReply(200, {{"formToken", *Session(request)}, {"shopName", shop.sender.name}}));
        if (path.size() == 1 && path[0] == "signout" && request.method == "POST") {
            // Ends the session on the server too, so a kept copy of the cookie no longer opens
            // anything. The streams of that session are ended by the next Tick.
            sessions.Close(SessionCookie(request));
            HttpResponse response = JsonReply(200, nlohmann::json::object());
            response.headers.emplace_back("Set-Cookie", CookieHeader("", 0));
            return Hardened(std::move(response));
        }
        return Hardened(AnswerApi(shop, request, path));
    }

    // Members are built in this order: events refers to sessions, and shop to data, push and
    // nodes, so those must come first. Sessions are used from the pool, the database thread and
    // the service thread, so calls to them can overlap.
    SessionStore sessions;
    SignInGate gate;
    ConsoleEvents events;
    std::unique_ptr<admin::ShopData> data;
    std::unique_ptr<admin::ShopPush> push;
    NodeCache nodes;
    ShopAccess shop;
};

ConsoleService::ConsoleService(const ServiceContext& context, std::string adminSecret, storage::StorageService& storage,
                               std::function<std::int64_t()> nowMs)
    : _impl(std::make_unique<Impl>(context, std::move(adminSecret), storage, std::move(nowMs))) {}

ConsoleService::~ConsoleService() = default;

void ConsoleService::OnDatabaseWrite(const database::WriteOp& op) {
    // The cache hears of the write before the pages do, because a page that gets the event asks
    // for its data again at once and must not be given the old node.
    _impl->nodes.OnWrite(op);
    _impl->events.OnWrite(op);
}

void ConsoleService::Tick(std::int64_t nowSeconds, int keepAliveSeconds) { _impl->events.Tick(nowSeconds, keepAliveSeconds); }

std::vector<Route> ConsoleService::Routes() {
    Impl& impl = *_impl;
    std::vector<Route> routes;
    routes.push_back({.methods = {"GET"}, .pattern = "/console", .handler = AnswerHandler([](const HttpRequest&) {
                          return Redirect("/console/");
                      })});
    routes.push_back({.methods = {"GET"}, .pattern = "/console/", .handler = AnswerHandler([&impl](const HttpRequest& request) {
                          // One address serves both pages: the sign-in page without a session and
                          // the console with one. That is why signing in can simply redirect here.
                          if (!impl.Session(request)) return SignInPage(200, "");
                          const WebFile* app = FindWebFile("console.html");
                          return app ? FileReply(*app) : SignInPage(500, "The console's page is missing from this build.");
                      })});
    // The style serves the sign-in page too; every other file needs a session.
    routes.push_back({.methods = {"GET"}, .pattern = "/console/{file}", .handler = AnswerHandler([&impl](const HttpRequest& request) {
                          const std::string name = request.Param("file");
                          const WebFile* file = FindWebFile(name);
                          const bool open = name == "console.css";
                          // HTML files are not given out by name; the two pages are reached
                          // through /console/ alone, where the session decides which one is shown.
                          if (!file || name.ends_with(".html")) return Hardened(ApiError(404, "Not Found"));
                          if (!open && !impl.Session(request)) return Hardened(ApiError(401, "sign in to the console first"));
                          return FileReply(*file);
                      })});
    // A password check takes tens of milliseconds: the hashing pool's work.
    routes.push_back({.methods = {"POST"}, .pattern = "/console/signin", .thread = RouteThread::Pool,
                      .handler = AnswerHandler([&impl](const HttpRequest& request) { return impl.SignIn(request); })});
    // Runs on the database thread because ConsoleEvents has no lock of its own and gets its writes
    // there. The session is checked here since this route has no screen.
    routes.push_back({.methods = {"GET"},
                      .pattern = "/console/api/events",
                      .thread = RouteThread::Database,
                      .eventStream = true,
                      .handler = ExchangeHandler([&impl](HttpRequest&& request, std::shared_ptr<server::Exchange> exchange) {
                          const std::string id = SessionCookie(request);
                          if (!impl.sessions.FormToken(id))
                              return exchange->Reply(Hardened(ApiError(401, "sign in to the console first")));
                          // When the stream goes, the callback hands back the raw pointer under
                          // which Add has entered the sink, and Remove forgets it.
                          auto sink = exchange->StartStream([&impl](database::StreamSink* gone) { impl.events.Remove(gone); });
                          impl.events.Add(std::move(sink), id);
                      })});
    routes.push_back({.pattern = "/console/api/{rest...}",
                      .handler = AnswerHandler([&impl](const HttpRequest& request) { return impl.Api(request); }),
                      // A large upload from someone without a session is not read.
                      .screen = [&impl](const HttpRequest& head) { return impl.Refusal(head); }});
    return routes;
}

} // namespace backend::console
