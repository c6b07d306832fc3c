/*
 * Checks how a request finds its route and what the dispatcher does with it afterwards. In the
 * table tests each handler answers with its own number as status, so calling the handler that was
 * found tells which route won; the test on the real Backend compares the text from Describe
 * instead. The dispatcher tests replace the posting of jobs to threads with a lambda that runs,
 * refuses or queues them, and RecordingExchange keeps the replies, so they need neither a network
 * nor a second thread.
 */
#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "backend/Backend.h"
#include "backend/server/RouteDispatcher.h"
#include "backend/server/RouteTable.h"
#include "tests/backend/accounts_test_support.h"

namespace backend::testing {
namespace {

using server::RouteTable;

// The status is a marker for the route, not a meaningful HTTP status, and the request is ignored.
AnswerHandler Answers(int status) {
    return [status](const HttpRequest&) { return HttpResponse::Json(status, "{}"); };
}

// An empty accept leaves the header out instead of sending it empty. Tests that need another
// method overwrite it afterwards.
HttpRequest Get(std::string path, std::string accept = "") {
    HttpRequest request;
    request.method = "GET";
    request.path = std::move(path);
    if (!accept.empty()) request.headers["accept"] = accept;
    return request;
}

TEST(RouteTableTest, PatternsMatchSegmentsAndFillTheirParameters) {
    // A plain parameter stays within one segment and may have literal text around it; one ending
    // in "..." takes the remainder, slashes included. The path "/t/x:a/b" fits both of the last
    // two patterns, and the one with more literal text wins, giving rest "a/b" and not "x:a/b".
    RouteTable table({
        {.pattern = "/", .handler = Answers(1)},
        {.pattern = "/a/{id}", .handler = Answers(2)},
        {.pattern = "/a/{id}/c", .handler = Answers(3)},
        {.pattern = "/v/{name}:fetch", .handler = Answers(4)},
        {.pattern = "/t/x:{rest...}", .handler = Answers(5)},
        {.pattern = "/t/{rest...}", .handler = Answers(6)},
    });
    struct Case {
        std::string path;
        int route; // 0: none
        std::map<std::string, std::string> params;
    };
    // The two kinds of parameter differ on empty input: "/a/" finds nothing because {id} needs at
    // least one character, while "/t/" matches with an empty rest.
    const Case cases[] = {
        {"/", 1, {}},
        {"/a/7", 2, {{"id", "7"}}},
        {"/a/", 0, {}},          // a parameter is never empty
        {"/a/7/c", 3, {{"id", "7"}}},
        {"/a/7/c/", 0, {}},      // nor does a trailing slash vanish
        {"/v/ns:fetch", 4, {{"name", "ns"}}},
        {"/v/:fetch", 0, {}},
        {"/v/ns:fetchx", 0, {}},
        {"/t/x:a/b", 5, {{"rest", "a/b"}}},
        {"/t/x:", 5, {{"rest", ""}}},
        {"/t/y/z", 6, {{"rest", "y/z"}}},
        {"/t/", 6, {{"rest", ""}}},
        {"/t", 0, {}},           // the rest starts after a slash
        {"a/7", 0, {}},
    };
    for (const Case& c : cases) {
        auto match = table.Find(Get(c.path));
        if (c.route == 0) {
            EXPECT_FALSE(match) << c.path;
            continue;
        }
        ASSERT_TRUE(match) << c.path;
        // Answers never looks at its argument, so an empty request will do. std::get throws if the
        // route holds another kind of handler.
        EXPECT_EQ(std::get<AnswerHandler>(match->route->handler)({}).status, c.route) << c.path;
        EXPECT_EQ(match->params, c.params) << c.path;
    }
}

TEST(RouteTableTest, TheMostSpecificRouteWinsWhateverTheOrder) {
    // These routes overlap on purpose: the first one alone would match each request in the cases
    // below.
    std::vector<Route> routes = {
        {.pattern = "/{path...}", .handler = Answers(1)},
        {.methods = {"GET"}, .pattern = "/{path...}", .eventStream = true, .handler = Answers(2)},
        {.pattern = "/f/{name...}", .handler = Answers(3)},
        {.pattern = "/f/G", .handler = Answers(4)},
        {.methods = {"GET"}, .pattern = "/f/G", .handler = Answers(5)},
        {.pattern = "/f/{name}/x", .handler = Answers(6)},
    };
    struct Case {
        std::string method, path, accept;
        int route;
    };
    // A more specific pattern that fails late must not hide a broader one: "/f/H/y" agrees with
    // "/f/{name}/x" up to its last segment, then has to fall back to "/f/{name...}", route 3. For
    // "/f/G" the path is equal in routes 4 and 5, so the method decides: GET takes 5, POST is left
    // with 4.
    const Case cases[] = {
        {"PUT", "/a.json", "", 1},
        {"GET", "/a.json", "text/event-stream", 2},
        {"PUT", "/a.json", "text/event-stream", 1}, // a stream is only ever a GET
        {"GET", "/f/G", "text/event-stream", 5},    // the path decides before the stream
        {"POST", "/f/G", "", 4},
        {"GET", "/f/H", "", 3},
        {"GET", "/f/H/x", "", 6},
        {"GET", "/f/H/y", "", 3},
    };
    // The second pass registers the same routes in reverse and expects the same answers. A table
    // that took the first match would answer 1 throughout the first pass.
    for (int pass = 0; pass < 2; ++pass) {
        RouteTable table(routes);
        for (const Case& c : cases) {
            HttpRequest request = Get(c.path, c.accept);
            request.method = c.method;
            auto match = table.Find(request);
            ASSERT_TRUE(match) << c.method << " " << c.path;
            EXPECT_EQ(std::get<AnswerHandler>(match->route->handler)({}).status, c.route)
                << c.method << " " << c.path << " " << c.accept;
        }
        std::reverse(routes.begin(), routes.end());
    }
}

// Both kinds of mistake surface as a logic_error from the constructor, so a bad table is never
// there to serve a request.
TEST(RouteTableTest, RefusesAmbiguousRoutesAndMalformedPatterns) {
    struct Case {
        const char* name;
        std::vector<Route> routes;
    };
    // Two routes are refused when some request would fit both with nothing to rank them. "/pqr"
    // fits "/p{x}" with x as "qr" and "/pq{x}" with x as "r". The pair with {x} and {y} shares
    // just GET, which is enough, and parameter names do not tell routes apart. The last case
    // leaves the thread at its default, which is not the database thread.
    const Case refused[] = {
        {"one pattern twice", {{.pattern = "/a", .handler = Answers(1)}, {.pattern = "/a", .handler = Answers(2)}}},
        {"parameter names differ",
         {{.methods = {"GET"}, .pattern = "/a/{x}", .handler = Answers(1)},
          {.methods = {"GET", "PUT"}, .pattern = "/a/{y}", .handler = Answers(2)}}},
        {"prefixes that one segment can carry both of",
         {{.pattern = "/p{x}", .handler = Answers(1)}, {.pattern = "/pq{x}", .handler = Answers(2)}}},
        {"no leading slash", {{.pattern = "a", .handler = Answers(1)}}},
        {"the rest before the end", {{.pattern = "/{rest...}/b", .handler = Answers(1)}}},
        {"an unclosed parameter", {{.pattern = "/{x", .handler = Answers(1)}}},
        {"an empty name", {{.pattern = "/{}", .handler = Answers(1)}}},
        {"two parameters in a segment", {{.pattern = "/{a}{b}", .handler = Answers(1)}}},
        {"a suffix after the rest", {{.pattern = "/{a...}x", .handler = Answers(1)}}},
        {"a later reply off the database thread",
         {{.pattern = "/a", .handler = ReplyHandler([](const HttpRequest&, std::function<void(HttpResponse)>) {})}}},
    };
    for (const Case& c : refused) EXPECT_THROW(RouteTable{c.routes}, std::logic_error) << c.name;

    // Overlap is allowed where a rule picks the winner: a route naming its method goes before one
    // for any method, and an event stream route before a plain one. The other pairs have no
    // request in common.
    const Case accepted[] = {
        {"other methods", {{.methods = {"GET"}, .pattern = "/a", .handler = Answers(1)},
                           {.methods = {"PUT"}, .pattern = "/a", .handler = Answers(2)}}},
        {"a method and any method",
         {{.methods = {"GET"}, .pattern = "/a", .handler = Answers(1)}, {.pattern = "/a", .handler = Answers(2)}}},
        {"suffixes that exclude each other",
         {{.pattern = "/{x}.json", .handler = Answers(1)}, {.pattern = "/{x}.txt", .handler = Answers(2)}}},
        {"a stream beside a plain route",
         {{.methods = {"GET"}, .pattern = "/{p...}", .eventStream = true, .handler = Answers(1)},
          {.methods = {"GET"}, .pattern = "/{p...}", .handler = Answers(2)}}},
    };
    for (const Case& c : accepted) EXPECT_NO_THROW(RouteTable{c.routes}) << c.name;
}

// The table the backend serves from: the services' known routes are there,
// each on its thread, and requests reach the route the protocol expects.
TEST(RouteTableTest, TheBackendListsEveryServiceInOneTable) {
    TempDir dir;
    BackendOptions options;
    options.dataDir = dir.Path();
    options.log = [](const std::string&) {};
    options.seedDemoShop = false;
    Backend backend(std::move(options));
    // The table does not exist until Start has run, so the pointer may be followed only after that
    // call. The reference taken below belongs to the backend.
    EXPECT_EQ(backend.Routes(), nullptr);
    backend.Start();
    const RouteTable& table = *backend.Routes();

    // Describe gives the methods, or * for any, then the pattern, an event stream mark, the thread
    // and the credential if there is one. Changing a route's thread or credential therefore
    // changes its text and fails the lookup below.
    std::vector<std::string> listed;
    for (const Route& route : table.Routes()) listed.push_back(server::Describe(route));
    for (const char* known : {
             "GET /{path...} (event stream) database",
             "* /{path...} database",
             "GET /.admin/db/{path...} database admin-secret",
             "PATCH /.admin/db database admin-secret",
             "POST /identitytoolkit.googleapis.com/v1/accounts:signUp pool",
             "POST /www.googleapis.com/identitytoolkit/v3/relyingparty/verifyPassword pool",
             "POST /securetoken.googleapis.com/v1/token service",
             "GET,POST /__/auth/action service",
             "GET /v0/b/{bucket}/o/{name...} service",
             "GET /functions/GenerateId functions",
             "POST /v1/projects/{project}/namespaces/{namespace}:fetch service",
             "GET,HEAD /index.html service",
             "POST /mp/collect service",
         }) {
        // Looks for presence only, so adding routes to the backend does not break this list.
        EXPECT_NE(std::find(listed.begin(), listed.end(), known), listed.end()) << known;
    }

    struct Case {
        std::string method, path, accept, route;
    };
    // Several cases show a request falling through to a broader route. GET on accounts:signUp
    // misses the POST route and lands on the one for any method. "/.admin/other" is caught by the
    // "/.admin/{rest...}" route, which still asks for the admin secret, instead of reaching the
    // open "/{path...}" route.
    const Case cases[] = {
        {"GET", "/ShopItemData.json", "text/event-stream", "GET /{path...} (event stream) database"},
        {"DELETE", "/Cart/u1.json", "", "* /{path...} database"},
        {"GET", "/.admin/db/OrderData/o1", "", "GET /.admin/db/{path...} database admin-secret"},
        {"GET", "/.admin/other", "", "* /.admin/{rest...} database admin-secret"},
        {"GET", "/functions/GenerateId", "text/event-stream", "GET /functions/GenerateId functions"},
        {"POST", "/functions/GenerateId", "", "* /functions/GenerateId functions"},
        {"GET", "/v0/b/b.appspot.com/o/u1/pic.png", "", "GET /v0/b/{bucket}/o/{name...} service"},
        {"GET", "/identitytoolkit.googleapis.com/v1/accounts:signUp", "",
         "* /identitytoolkit.googleapis.com/v1/accounts:{method...} service"},
    };
    for (const Case& c : cases) {
        HttpRequest request = Get(c.path, c.accept);
        request.method = c.method;
        auto match = table.Find(request);
        ASSERT_TRUE(match) << c.path;
        EXPECT_EQ(server::Describe(*match->route), c.route) << c.method << " " << c.path;
    }
}

// Stands in for a client connection: replies are kept in order and Abandon is counted, so a test
// can tell one answer from none or two. Streams and sockets return null, as no route in these
// tests starts one.
class RecordingExchange final : public server::Exchange {
public:
    void Reply(HttpResponse response) override { replies.push_back(std::move(response)); }
    std::shared_ptr<database::StreamSink> StartStream(std::function<void(database::StreamSink*)>) override {
        return nullptr;
    }
    bool ClientGone() const override { return gone; }
    void Abandon() override { ++abandoned; }
    std::shared_ptr<database::SocketPeer> StartSocket(const HttpRequest&, std::function<void(std::string)>,
                                                      std::function<void()>) override {
        return nullptr;
    }
    std::vector<HttpResponse> replies;
    // Set by the test to play a client that has disconnected; ClientGone reports it.
    bool gone = false;
    int abandoned = 0;
};

// Knows the bare token "good" and nothing else, so a header of "Bearer good" passes only if the
// dispatcher has removed the scheme first.
class OneTokenVerifier final : public IdTokenVerifier {
public:
    std::optional<AuthClaims> Verify(const std::string& idToken) const override {
        if (idToken != "good") return std::nullopt;
        AuthClaims claims;
        claims.uid = "u1";
        return claims;
    }
};

TEST(RouteDispatcherTest, ChecksTheRouteCredentialBeforeItsHandler) {
    OneTokenVerifier verifier;
    int calls = 0;
    auto whoAsks = [&calls](const HttpRequest& request) {
        ++calls;
        // The reply shows whose identity reached the handler. It is empty when auth is unset, as
        // on the admin secret route, which identifies no user.
        return HttpResponse::Json(200, request.auth ? request.auth->uid : "");
    };
    std::vector<Route> routes = {
        {.pattern = "/signed-in", .credential = Credential::IdToken, .handler = AnswerHandler(whoAsks)},
        {.pattern = "/shop", .thread = RouteThread::Database, .credential = Credential::AdminSecret,
         .handler = AnswerHandler(whoAsks)},
    };
    server::DispatchOptions options;
    // Running the job inside post means the reply is already recorded when Dispatch returns. True
    // tells the dispatcher that the job was taken.
    options.post = [](RouteThread, std::function<void()> job) {
        job();
        return true;
    };
    // Handed over as a pointer, so the verifier is declared before the dispatcher and outlives it.
    options.verifier = &verifier;
    options.adminSecret = "s3cret";
    server::RouteDispatcher dispatcher(RouteTable(std::move(routes)), std::move(options));

    struct Case {
        const char* path;
        const char* authorization; // "" for none
        int status;
        const char* body;
    };
    // A null body is not compared, whereas "" demands an empty one. The refused headers are near
    // misses: a token without its scheme, a secret one character short, and a valid user token on
    // the admin route.
    const Case cases[] = {
        {"/signed-in", "", 401, nullptr},
        {"/signed-in", "Bearer bad", 401, nullptr},
        {"/signed-in", "good", 401, nullptr},
        {"/signed-in", "Bearer good", 200, "u1"},
        {"/shop", "", 401, nullptr},
        {"/shop", "Bearer s3cre", 401, nullptr},
        {"/shop", "Bearer good", 401, nullptr},
        {"/shop", "Bearer s3cret", 200, ""},
    };
    int expectedCalls = 0;
    for (const Case& c : cases) {
        HttpRequest request = Get(c.path);
        if (*c.authorization) request.headers["authorization"] = c.authorization;
        auto exchange = std::make_shared<RecordingExchange>();
        dispatcher.Dispatch(std::move(request), exchange);
        ASSERT_EQ(exchange->replies.size(), 1u) << c.path << " " << c.authorization;
        EXPECT_EQ(exchange->replies[0].status, c.status) << c.path << " " << c.authorization;
        if (c.body) {
            EXPECT_EQ(exchange->replies[0].body, c.body) << c.path;
        }
        if (c.status == 200) ++expectedCalls;
        // Checked after every case, so a handler that ran despite a 401 is caught at the request
        // that caused it. The total ends at 2.
        EXPECT_EQ(calls, expectedCalls) << "a refused request reached the handler: " << c.path;
    }
}

TEST(RouteDispatcherTest, AFullThreadAnswers503AtOnceAndTheHandlerNeverRuns) {
    int calls = 0;
    auto answer = AnswerHandler([&calls](const HttpRequest&) {
        ++calls;
        return HttpResponse::Json(200, "{}");
    });
    std::vector<Route> routes = {
        {.pattern = "/service", .handler = answer},
        {.pattern = "/pool", .thread = RouteThread::Pool, .handler = answer},
        {.pattern = "/functions", .thread = RouteThread::Functions, .handler = answer},
    };
    // No route here uses the database thread, so nothing is full at first. The lambda below
    // captures this variable by reference, which lets the loops choose the full thread after the
    // dispatcher is built.
    RouteThread full = RouteThread::Database;
    server::DispatchOptions options;
    options.post = [&full](RouteThread thread, std::function<void()> job) {
        // False means the job was refused and will never run, so the dispatcher has to answer the
        // exchange itself.
        if (thread == full) return false;
        job();
        return true;
    };
    server::RouteDispatcher dispatcher(RouteTable(std::move(routes)), std::move(options));

    const std::pair<RouteThread, const char*> threads[] = {
        {RouteThread::Service, "/service"}, {RouteThread::Pool, "/pool"}, {RouteThread::Functions, "/functions"}};
    // Tries each path against each full thread, nine pairs: the three where they coincide give
    // 503, and the other six must be served, since one full thread may not hold up the rest.
    for (const auto& [thread, path] : threads) {
        for (const auto& [other, otherPath] : threads) {
            full = other;
            auto exchange = std::make_shared<RecordingExchange>();
            const int before = calls;
            dispatcher.Dispatch(Get(path), exchange);
            ASSERT_EQ(exchange->replies.size(), 1u) << path;
            const HttpResponse& reply = exchange->replies[0];
            if (thread == other) {
                EXPECT_EQ(reply.status, 503) << path;
                EXPECT_EQ(calls, before) << path;
                // Guards the index below and also shows that Retry-After is the only header set.
                ASSERT_EQ(reply.headers.size(), 1u);
                EXPECT_EQ(reply.headers[0], (std::pair<std::string, std::string>("Retry-After", "1")));
            } else {
                EXPECT_EQ(reply.status, 200) << path << " while " << otherPath << " is full";
                EXPECT_EQ(calls, before + 1) << path;
            }
        }
    }
}

// A request waits in its thread's queue; a client that left meanwhile (it
// gave up) would hear nothing, so its work is not done: a write it asked for
// would land after the client was told it failed.
TEST(RouteDispatcherTest, ARequestWhoseClientLeftWhileItWaitedIsDroppedUnrun) {
    int calls = 0;
    std::vector<std::string> log;
    std::vector<Route> routes = {{.pattern = "/pool", .thread = RouteThread::Pool, .handler = AnswerHandler([&calls](const HttpRequest&) {
                                      ++calls;
                                      return HttpResponse::Json(200, "{}");
                                  })}};
    // Jobs are held here until the test runs them, which opens the gap between queueing and
    // running in which a client can leave.
    std::vector<std::function<void()>> queued;
    server::DispatchOptions options;
    options.post = [&queued](RouteThread, std::function<void()> job) {
        queued.push_back(std::move(job));
        return true;
    };
    options.log = [&log](const std::string& line) { log.push_back(line); };
    server::RouteDispatcher dispatcher(RouteTable(std::move(routes)), std::move(options));

    auto staying = std::make_shared<RecordingExchange>();
    std::vector<std::shared_ptr<RecordingExchange>> leaving(3);
    dispatcher.Dispatch(Get("/pool"), staying);
    for (auto& exchange : leaving) {
        exchange = std::make_shared<RecordingExchange>();
        dispatcher.Dispatch(Get("/pool"), exchange);
        exchange->gone = true; // it left after it was queued
    }
    // The exchanges were marked gone after Dispatch had returned, so a check made while queueing
    // would miss them; it has to happen when the job runs.
    for (auto& job : queued) job();

    EXPECT_EQ(calls, 1);
    ASSERT_EQ(staying->replies.size(), 1u);
    EXPECT_EQ(staying->replies[0].status, 200);
    for (auto& exchange : leaving) {
        EXPECT_TRUE(exchange->replies.empty());
        // A dropped request gets no reply, but its exchange is still released, exactly once.
        EXPECT_EQ(exchange->abandoned, 1);
    }
    // The first drop is logged at once and later ones are just counted, so a burst cannot flood
    // the log: three clients left, giving one line now and a count of 2 at the next Tick.
    ASSERT_EQ(log.size(), 1u) << "one line for the burst";
    EXPECT_EQ(log[0], "GET /pool: dropped unrun, its client is gone");
    // Called directly, so the test need not wait for time to pass.
    dispatcher.Tick();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "2 more requests dropped, their clients gone in the last second");
}

} // namespace
} // namespace backend::testing
