// Requests meant to break the server: bytes that are not UTF-8, handlers
// that throw. Each gets its own error reply and the server goes on serving.

#include <algorithm>
#include <mutex>
#include <thread>

#include "backend/server/HttpServer.h"
#include "server_test_support.h"

namespace backend::coretest {
namespace {

// Sends a running backend requests at and beyond its limits on encoding, nesting, patch keys and
// body size, and gives a bare HttpServer a handler that throws. Most tests are tables of requests
// with the status each must get, run against one backend, so a request that brought it down would
// fail the ones after it. Small helpers build the deep paths and values, and a raw socket is used
// where a request must announce a body without sending it. Checks after the tables read the data
// back or make an ordinary request, to show that refused writes left nothing and the server still
// answers.
class HostileRequestTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path rules = WriteRules(dir.Path());
    std::unique_ptr<RunningBackend> backend = std::make_unique<RunningBackend>(dir.Path() / "data", rules);
    HttpClient client{backend->Port()};
};

TEST_F(HostileRequestTest, TextThatIsNotUtf8Gets400) {
    struct Case {
        std::string method, target, body;
        std::map<std::string, std::string> headers;
    };
    // The bad bytes stand in path segments, parameter names, parameter values and a header, as
    // these are decoded in different places of a request.
    const Case cases[] = {
        {"GET", "/open/%AB.json?orderBy=%22x%22", "", {}}, // the index error names the path
        {"PUT", "/open/%C3.json", "1", {}},                // a truncated sequence
        {"PUT", "/users/u/%FF.json", "1", {}},
        {"GET", "/open/%ED%A0%80.json", "", {}},           // a surrogate
        {"GET", "/open/%C0%AF.json", "", {}},              // an overlong '/'
        {"GET", "/open.json?orderBy=%22%FF%22", "", {}},
        {"GET", "/open.json?%FE=1", "", {}},
        {"POST", "/open/x.json", "1", {{"X-HTTP-Method-Override", "PUT\xff"}}},
        {"GET", "/v0/b/bucket/o/%FF", "", {}},
        {"POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=%FF", "{}", {}},
    };
    for (const auto& c : cases) {
        auto reply = client.Send(c.method, c.target, c.body, c.headers);
        EXPECT_EQ(reply.status, 400) << c.method << " " << c.target << ": " << reply.body;
    }
    // Well-formed text beyond ASCII is a key like any other.
    EXPECT_EQ(client.Put("/open/%C3%A9t%C3%A9%F0%9F%91%95.json", "1").status, 200);
    // The whole of /open is compared, so this also shows that the refused writes to it stored
    // nothing.
    EXPECT_EQ(client.Get("/open.json?shallow=true").Json(), json::parse("{\"\xc3\xa9t\xc3\xa9\xf0\x9f\x91\x95\": 1}"));
}

// "/open" followed by keys k1..kN, as a path of N + 1 levels.
std::string DeepPath(std::size_t levels) {
    // "open" is itself the first level, so DeepPath(3) gives "open/k1/k2". There is no leading
    // slash: callers add it for a target, or cut off "open/" with substr(5) for a patch key.
    std::string path = "open";
    for (std::size_t i = 1; i < levels; ++i) path += "/k" + std::to_string(i);
    return path;
}

std::string Repeat(const std::string& text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += text;
    return out;
}

std::string Nested(std::size_t levels, const std::string& inner = "1") {
    // Nested(2) gives {"n":{"n":1}}; with 0 levels only `inner` is left.
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += "{\"n\":";
    text += inner;
    text.append(levels, '}');
    return text;
}

TEST_F(HostileRequestTest, NothingLiesMoreThan32LevelsDeep) {
    struct Case {
        std::string method, target, body;
        int status;
    };
    // Sums for the cases at the limit: /open/a.json is 2 levels, so Nested(30) makes 32 and
    // Nested(31) makes 33. A POST adds a generated key, so below DeepPath(31) a plain 1 lies at 32
    // and Nested(1) reaches 33. In a patch of /open, DeepPath(31).substr(5) holds 30 keys: 1 + 30
    // + 1 is 32, and one key more is too deep.
    const Case cases[] = {
        // What used to overflow the stack.
        {"PUT", "/open/deep.json", std::string(100000, '[') + std::string(100000, ']'), 400},
        {"PATCH", "/open.json", json{{DeepPath(30000), 1}}.dump(), 400},
        {"GET", "/open" + Repeat("/a", 30000) + ".json", "", 400}, // (within the header limit)
        {"GET", "/open.json?orderBy=" + Encode(json("a" + Repeat("/a", 10000)).dump()), "", 400},
        // The limit itself: the path's keys, a patch's keys and the value's
        // levels together.
        {"GET", "/" + DeepPath(32) + ".json", "", 200},
        {"GET", "/" + DeepPath(33) + ".json", "", 400},
        {"PUT", "/open/a.json", Nested(30), 200},
        {"PUT", "/open/a.json", Nested(31), 400},
        {"PUT", "/open/a.json", "\"[[[[{{{{\"", 200}, // brackets in a string nest nothing
        {"POST", "/" + DeepPath(31) + ".json", "1", 200},
        {"POST", "/" + DeepPath(31) + ".json", Nested(1), 400},
        {"PATCH", "/open.json", json{{DeepPath(31).substr(5), json::parse(Nested(1))}}.dump(), 200},
        {"PATCH", "/open.json", json{{"x", 1}, {DeepPath(32).substr(5), json::parse(Nested(1))}}.dump(), 400},
        {"PATCH", "/open.json", json{{"x", json::parse(Nested(31))}}.dump(), 400},
    };
    for (const auto& c : cases) {
        auto reply = client.Send(c.method, c.target, c.body);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target.substr(0, 80) << " " << c.body.substr(0, 80)
                                          << ": " << reply.body.substr(0, 200);
    }
    EXPECT_EQ(client.Get("/open/x.json").body, "null"); // the refused patch wrote none of its keys
    // The accepted patch set this node to {"n": 1} in place of the child the POST had added. Had
    // the refused patch written its k31 here, there would be two children.
    EXPECT_EQ(client.Get("/" + DeepPath(31) + ".json").Json().size(), 1u);
}

TEST_F(HostileRequestTest, TheOtherServicesRefuseBodiesNestedPast64Levels) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    auto nested = [](std::size_t levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); };
    struct Case {
        std::string target, body;
        int status;
    };
    // /mp/collect answers 204 whether or not it takes the body, so its rows check only that the
    // server copes. Four levels surround "p" there, so nested(60) comes to exactly 64; the lookup
    // body comes to 1 + 70 = 71.
    const Case cases[] = {
        {"/mp/collect", R"({"client_id": "c", "events": [{"name": "e", "params": {"p": )" + deep + "}}]}", 204},
        {"/mp/collect", R"({"client_id": "c", "events": [{"name": "e", "params": {"p": )" + nested(60) + "}}]}", 204},
        {"/identitytoolkit.googleapis.com/v1/accounts:signUp?key=local-api-key", R"({"email": )" + deep + "}", 400},
        {"/identitytoolkit.googleapis.com/v1/accounts:lookup?key=local-api-key", R"({"idToken": )" + nested(70) + "}", 400},
    };
    for (const auto& c : cases) {
        auto reply = client.Send("POST", c.target, c.body, {{"content-type", "application/json"}});
        EXPECT_EQ(reply.status, c.status) << c.target << " " << c.body.substr(0, 80) << ": " << reply.body.substr(0, 200);
    }
    EXPECT_EQ(client.Put("/open/alive.json", "true").status, 200);
}

TEST_F(HostileRequestTest, PatchKeysMayNotOverlapAndAreCapped) {
    struct Case {
        std::vector<std::string> keys;
        int status;
    };
    // Keys overlap when, split into segments, one path equals or begins another. The outcome would
    // then depend on which was written first, so the patch is refused whole.
    const Case cases[] = {
        {{"a/b", "a"}, 400},
        {{"a/b/c", "a/c", "a/b"}, 400},       // apart in the order the keys came
        {{"a/b", "/a//b/"}, 400},             // two spellings of one path
        {{"a", "ab", "a-b", "b/a", "c"}, 200}, // a text prefix is not an ancestor
    };
    for (const auto& c : cases) {
        json body = json::object();
        for (const auto& key : c.keys) body[key] = 1;
        auto reply = client.Send("PATCH", "/open/p.json", body.dump());
        EXPECT_EQ(reply.status, c.status) << body.dump() << ": " << reply.body;
    }

    json most = json::object(), tooMany = json::object();
    for (int i = 0; i < 1000; ++i) most["k" + std::to_string(i)] = i;
    tooMany = most;
    tooMany["one-more"] = 0;
    // The patch of 1001 keys has to go first: the null below proves that none of it was stored,
    // which could not be seen once the 1000 keys are in.
    EXPECT_EQ(client.Send("PATCH", "/open/many.json", tooMany.dump()).status, 400);
    EXPECT_EQ(client.Get("/open/many.json").body, "null");
    EXPECT_EQ(client.Send("PATCH", "/open/many.json", most.dump()).status, 200);
    EXPECT_EQ(client.Get("/open/many.json?shallow=true").Json().size(), 1000u);
}

// Sends only the header of a request that announces a large body, and reads
// what comes back before any of the body is sent.
std::string ReplyToHeaderAlone(std::uint16_t port, const std::string& method, const std::string& target,
                               const std::string& headers) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "";
    // `headers` must end each of its lines with \r\n, since the \r\n added here is the blank line
    // that closes the header.
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: a\r\nContent-Length: 5000000\r\n" + headers + "\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string received;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Waiting a second at a time brings the loop back to its deadline. A server that held out
        // for the body would send nothing, and the empty result then fails the caller's
        // comparison.
        if (::poll(&p, 1, 1000) <= 0) continue;
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        received.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return received;
}

TEST_F(HostileRequestTest, ALargeBodyIsRefusedFromItsHeaderAlone) {
    struct Case {
        std::string method, target, headers, status;
    };
    // The token, the print parameter and the missing admin credentials can all be judged without a
    // byte of the body.
    const Case cases[] = {
        {"PUT", "/open/x.json?auth=forged", "", "HTTP/1.1 401"},
        {"PUT", "/open/x.json?print=loud", "", "HTTP/1.1 400"},
        {"POST", "/v0/b/bucket/o?name=a.png", "Authorization: Firebase forged\r\n", "HTTP/1.1 401"},
        {"PATCH", "/.admin/db/x", "", "HTTP/1.1 401"},
    };
    for (const auto& c : cases) {
        std::string reply = ReplyToHeaderAlone(backend->Port(), c.method, c.target, c.headers);
        EXPECT_EQ(reply.substr(0, 12), c.status) << c.method << " " << c.target << ": " << reply;
    }
    EXPECT_EQ(client.Put("/open/alive.json", "true").status, 200);
}

TEST(HostileHandlerTest, AThrowingHandlerCosts500ForItsRequestOnly) {
    std::vector<std::string> lines;
    std::mutex linesMutex;
    server::ServerOptions options;
    // The server's thread writes these lines while the test runs on its own, hence the lock. Lines
    // and mutex are declared before the server so that they outlive it.
    options.log = [&](const std::string& line) {
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
    };
    // The handler needs the server it is being passed to, so it reaches it through this pointer.
    // It is set before the thread calls Run, so no request finds it null.
    server::HttpServer* self = nullptr;
    server::HttpServer server(options, [&self](HttpRequest&& request, std::shared_ptr<server::Exchange> exchange) {
        if (request.path == "/throw") throw std::runtime_error("broken handler");
        if (request.path == "/throw-after-reply") {
            exchange->Reply(HttpResponse::Json(200, "\"ok\""));
            // An int is no std::exception, so catching that type alone would let it through. The
            // reply has already been given, so the client still sees 200.
            throw 7;
        }
        // The posted job throws outside the handler's call, so this request gets its normal 200
        // and the failure shows only in the log.
        if (request.path == "/throw-on-the-loop") self->Post([] { throw std::runtime_error("broken job"); });
        exchange->Reply(HttpResponse::Json(200, "\"ok\""));
    });
    self = &server;
    std::thread network([&] { server.Run(); });

    HttpClient client(server.Port());
    auto thrown = client.Get("/throw");
    EXPECT_EQ(thrown.status, 500);
    EXPECT_EQ(client.Get("/fine").status, 200);
    EXPECT_EQ(client.Get("/throw-after-reply").status, 200);
    EXPECT_EQ(client.Get("/throw-on-the-loop").status, 200);
    EXPECT_EQ(client.Get("/fine").status, 200);
    // A second connection shows that the server still accepts clients, not just that the first one
    // survived.
    HttpClient other(server.Port());
    EXPECT_EQ(other.Get("/fine").status, 200);

    // Stop has to come before join, which waits for Run to return. After that the network thread
    // logs nothing more.
    server.Stop();
    network.join();
    std::lock_guard lock(linesMutex);
    for (const char* failure : {"broken handler", "broken job"})
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(failure) != std::string::npos; }))
            << failure;
}

} // namespace
} // namespace backend::coretest
