// The server's connections under abuse: malformed framing gets a reply,
// connections that never finish their header are closed, and running out of
// file descriptors makes new connections wait instead of spinning.

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "backend/server/HttpServer.h"
#include "server_test_support.h"

namespace backend::coretest {
namespace {

using namespace std::chrono_literals;

// A server whose handler answers with the length of the body it got, unless
// the test gives another.
class TestServer {
public:
    explicit TestServer(server::ServerOptions options = {}, server::RequestHandler handler = nullptr) {
        options.log = [this](const std::string& line) {
            std::lock_guard lock(_mutex);
            _lines.push_back(line);
        };
        if (!handler)
            handler = [](HttpRequest&& request, std::shared_ptr<server::Exchange> exchange) {
                exchange->Reply(HttpResponse::Json(200, std::to_string(request.body.size())));
            };
        _server = std::make_unique<server::HttpServer>(options, std::move(handler));
        _thread = std::thread([this] { _server->Run(); });
    }
    ~TestServer() {
        _server->Stop();
        _thread.join();
    }
    std::uint16_t Port() const { return _server->Port(); }
    std::vector<std::string> Lines() {
        std::lock_guard lock(_mutex);
        return _lines;
    }
    std::size_t CountLines(const std::string& part) {
        std::lock_guard lock(_mutex);
        return std::count_if(_lines.begin(), _lines.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
    std::unique_ptr<server::HttpServer> _server;
    std::thread _thread;
};

// A plain socket to the server: sends bytes as given, reads what comes back.
class RawConnection {
public:
    explicit RawConnection(std::uint16_t port) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() {
        if (_fd >= 0) ::close(_fd);
    }
    bool Connected() const { return _connected; }
    void Close() {
        ::close(_fd);
        _fd = -1;
    }
    void Send(const std::string& bytes) { ASSERT_GT(::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), 0); }
    // Reads until `marker` arrived or the server closed; what arrived so far.
    std::string ReadUntil(const std::string& marker, std::chrono::milliseconds timeout = 30s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (_received.find(marker) == std::string::npos && !_closed) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0ms) break;
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char chunk[4096];
            ssize_t n = ::recv(_fd, chunk, sizeof chunk, 0);
            if (n <= 0) _closed = true;
            else _received.append(chunk, static_cast<std::size_t>(n));
        }
        return _received;
    }
    // True once the server closed the connection, waiting up to timeout.
    bool ClosedWithin(std::chrono::milliseconds timeout) {
        ReadUntil(std::string(1, '\0') + "never sent", timeout);
        return _closed;
    }

private:
    int _fd = -1;
    bool _connected = false;
    bool _closed = false;
    std::string _received;
};

TEST(ConnectionTest, MalformedFramingGetsA400) {
    TestServer server;
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    };
    const Case cases[] = {
        {"a chunk size that is not hex",
         "POST /x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 400"},
        {"a folded header line", "GET /x HTTP/1.1\r\nHost: a\r\nX-Note: one\r\n two\r\n\r\n", "HTTP/1.1 400"},
        {"a folded line with a tab", "GET /x HTTP/1.1\r\nX-Note: one\r\n\ttwo\r\nHost: a\r\n\r\n", "HTTP/1.1 400"},
        {"well-formed chunks", "POST /x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         "HTTP/1.1 200"},
        {"a space inside a value", "GET /x HTTP/1.1\r\nHost: a\r\nX-Note: one two\r\n\r\n", "HTTP/1.1 200"},
    };
    for (const auto& c : cases) {
        RawConnection connection(server.Port());
        connection.Send(c.request);
        std::string reply = connection.ReadUntil("\r\n\r\n");
        EXPECT_EQ(reply.substr(0, 12), c.status) << c.name << ": " << reply;
    }
}

// A header may come in pieces, cut anywhere, also behind an earlier
// request on the same connection.
TEST(ConnectionTest, AHeaderThatArrivesInPiecesIsReadWhole) {
    const std::string request = "POST /x HTTP/1.1\r\nHost: a\r\nX-Long: " + std::string(300, 'v') +
                                "\r\nContent-Length: 3\r\n\r\nabc";
    const std::size_t headerEnd = request.find("\r\n\r\n");
    TestServer server;
    for (std::size_t cut : {std::size_t{3}, std::size_t{20}, std::size_t{100}, headerEnd, headerEnd + 2}) {
        for (bool behindAnother : {false, true}) {
            RawConnection connection(server.Port());
            const std::string bytes = (behindAnother ? request : std::string()) + request;
            const std::size_t at = (behindAnother ? request.size() : 0) + cut;
            connection.Send(bytes.substr(0, at));
            std::this_thread::sleep_for(50ms);
            connection.Send(bytes.substr(at));
            // Each reply's body is "3", the length of the request's body.
            const std::string reply = "HTTP/1.1 200 OK";
            std::string got = connection.ReadUntil(behindAnother ? "3" + reply : "\r\n\r\n3");
            EXPECT_EQ(got.find("400"), std::string::npos) << "cut at " << cut << ": " << got;
            std::size_t replies = 0;
            for (auto p = got.find(reply); p != std::string::npos; p = got.find(reply, p + 1)) ++replies;
            EXPECT_GE(replies, behindAnother ? 2u : 1u) << "cut at " << cut << ": " << got;
        }
    }
}

TEST(ConnectionTest, AHeaderMustArriveWithinTheHeaderDeadline) {
    server::ServerOptions options;
    options.headerTimeoutSeconds = 1;
    options.idleTimeoutSeconds = 600;
    TestServer server(options);

    RawConnection silent(server.Port());
    RawConnection partial(server.Port());
    partial.Send("GET /x HTTP/1.1\r\nHost: a\r\n");
    RawConnection kept(server.Port());
    kept.Send("GET /x HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_EQ(kept.ReadUntil("\r\n\r\n0").substr(0, 12), "HTTP/1.1 200");

    // Well before the idle timeout.
    EXPECT_TRUE(silent.ClosedWithin(30s));
    EXPECT_TRUE(partial.ClosedWithin(30s));
    // A kept-alive connection waiting for its next request is held to the
    // idle timeout, not the header deadline.
    EXPECT_FALSE(kept.ClosedWithin(2500ms));
    kept.Send("GET /y HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_NE(kept.ReadUntil("0HTTP/1.1 200").find("0HTTP/1.1 200"), std::string::npos);
}

TEST(ConnectionTest, BodiesInFlightAreBoundedTogether) {
    server::ServerOptions options;
    options.maxBodyBytesInFlight = 1'000'000;
    TestServer server(options);
    const std::string body(600'000, 'b');
    auto header = [](std::size_t length) {
        return "PUT /x HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: " + std::to_string(length) +
               "\r\n\r\n";
    };

    // The server says "continue" once it has taken the body on.
    RawConnection first(server.Port());
    first.Send(header(body.size()));
    ASSERT_NE(first.ReadUntil("100 Continue\r\n\r\n").find("100 Continue"), std::string::npos);
    first.Send(body.substr(0, 1000));

    RawConnection second(server.Port());
    second.Send(header(body.size()));
    EXPECT_EQ(second.ReadUntil("\r\n\r\n", 10s).substr(0, 12), "HTTP/1.1 503");
    RawConnection small(server.Port());
    small.Send(header(10) + std::string(10, 's'));
    EXPECT_NE(small.ReadUntil("\r\n\r\n10").find("HTTP/1.1 200"), std::string::npos);

    first.Send(body.substr(1000));
    EXPECT_NE(first.ReadUntil("\r\n\r\n600000").find("HTTP/1.1 200"), std::string::npos);
    // Answered, the first body no longer counts.
    RawConnection third(server.Port());
    third.Send(header(body.size()));
    ASSERT_NE(third.ReadUntil("100 Continue\r\n\r\n").find("100 Continue"), std::string::npos);
    third.Send(body);
    EXPECT_NE(third.ReadUntil("\r\n\r\n600000").find("HTTP/1.1 200"), std::string::npos);
}

TEST(ConnectionTest, AStreamWhoseClientDoesNotReadIsEndedPastItsBacklog) {
    server::ServerOptions options;
    options.streamBacklogBytes = 1u << 20;
    std::atomic<bool> gone{false};
    std::atomic<int> sent{0};
    std::shared_ptr<database::StreamSink> sink; // held as the database holds its listeners' sinks
    TestServer server(options, [&](HttpRequest&&, std::shared_ptr<server::Exchange> exchange) {
        sink = exchange->StartStream([&](database::StreamSink*) { gone = true; });
        // One shared frame, as the database hands it to every listener.
        auto frame = std::make_shared<const std::string>("event: put\ndata: \"" + std::string(1u << 20, 'x') + "\"\n\n");
        for (int i = 0; i < 64; ++i, ++sent) sink->Send(frame);
    });

    RawConnection reader(server.Port());
    reader.Send("GET /stream HTTP/1.1\r\nHost: a\r\nAccept: text/event-stream\r\n\r\n");
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!gone && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(gone);
    EXPECT_EQ(sent, 64);
    // What the client still finds is what the sockets held: then the end.
    EXPECT_TRUE(reader.ClosedWithin(30s));
    EXPECT_LT(reader.ReadUntil("").size(), 32u << 20);
    sink.reset(); // while the server and its writers still exist
}

TEST(ConnectionTest, AnExchangeKnowsWhenItsClientHasLeft) {
    std::mutex mutex;
    std::vector<std::shared_ptr<server::Exchange>> held; // handled "later", as a queued job is
    TestServer server({}, [&](HttpRequest&&, std::shared_ptr<server::Exchange> exchange) {
        std::lock_guard lock(mutex);
        held.push_back(std::move(exchange));
    });
    RawConnection leaving(server.Port());
    RawConnection waiting(server.Port());
    leaving.Send("GET /a HTTP/1.1\r\nHost: a\r\n\r\n");
    waiting.Send("GET /b HTTP/1.1\r\nHost: a\r\n\r\n");
    auto count = [&] {
        std::lock_guard lock(mutex);
        return held.size();
    };
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (count() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(count(), 2u);
    for (auto& exchange : held) EXPECT_FALSE(exchange->ClientGone());

    leaving.Close();
    const server::Exchange* gone = nullptr;
    while (!gone && std::chrono::steady_clock::now() < deadline) {
        for (auto& exchange : held)
            if (exchange->ClientGone()) gone = exchange.get();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_NE(gone, nullptr);
    int stillThere = 0;
    for (auto& exchange : held) stillThere += !exchange->ClientGone();
    EXPECT_EQ(stillThere, 1) << "the other client is still waiting";
    for (auto& exchange : held) {
        if (exchange.get() == gone) exchange->Abandon();
        else exchange->Reply(HttpResponse::Json(200, "answered"));
    }
    EXPECT_NE(waiting.ReadUntil("answered").find("HTTP/1.1 200"), std::string::npos);
    held.clear();
}

TEST(ConnectionTest, ABurstOf503sIsOneLogLineAndACountEachSecond) {
    TestServer server({}, [](HttpRequest&&, std::shared_ptr<server::Exchange> exchange) {
        exchange->Reply(HttpResponse::Json(503, R"({"error":{"code":503,"message":"busy"}})"));
    });
    for (int i = 0; i < 10; ++i) {
        RawConnection client(server.Port());
        client.Send("GET /x HTTP/1.1\r\nHost: a\r\n\r\n");
        ASSERT_NE(client.ReadUntil("busy").find("HTTP/1.1 503"), std::string::npos);
    }
    // The rest are counted; a tick may fall inside the burst and split the count.
    auto counted = [&server] {
        int sum = 0;
        auto lines = server.Lines();
        for (std::size_t i = 1; i < lines.size(); ++i) sum += std::stoi(lines[i]);
        return sum;
    };
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (counted() < 9 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    auto lines = server.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "503 GET /x: busy");
    EXPECT_EQ(counted(), 9);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(" more requests answered 503 in the last second"), std::string::npos) << lines[i];
    EXPECT_LE(lines.size(), 3u);
}

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) ++count;
        ::closedir(dir);
    }
    return count;
}

TEST(ConnectionTest, OutOfDescriptorsNewConnectionsWaitAndTheLogStaysQuiet) {
    server::ServerOptions options;
    options.headerTimeoutSeconds = 600; // the held connections stay
    TestServer server(options);

    // The clients are another process, forked before the limit drops, so
    // only the server's side of each connection counts against it here.
    int go[2], ready[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const std::uint16_t port = server.Port();
    // Ended and reaped however the test leaves, and ending with it if it dies.
    struct Child {
        pid_t pid = -1;
        void End() {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
            pid = -1;
        }
        ~Child() { End(); }
    } child;
    const pid_t parent = ::getpid();
    child.pid = ::fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        char byte = 0;
        if (::read(go[0], &byte, 1) != 1) ::_exit(1);
        auto connect = [port] {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        };
        for (int i = 0; i < 40; ++i) connect();
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        // More keep arriving, as they do while a server is swamped.
        for (int i = 0; i < 500; ++i) {
            connect();
            ::usleep(20000);
        }
        ::sleep(60);
        ::_exit(0);
    }

    // The sanitizers need a descriptor to check a polymorphic type the first
    // time they see it: the error types of a failed accept are seen here once
    // while descriptors are plenty.
    beast::error_code seen(EMFILE, boost::system::system_category());
    EXPECT_TRUE(seen == net::error::no_descriptors && !seen.message().empty());

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = OpenDescriptors() + 4; // room for a few connections
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    char byte = 1;
    bool started = ::write(go[1], &byte, 1) == 1 && ::read(ready[0], &byte, 1) == 1;

    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (started && server.CountLines("out of file descriptors") == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    const std::size_t reported = server.CountLines("out of file descriptors");
    // Still out of descriptors a while later, with connections arriving: one
    // report per interval, not one per attempt to accept.
    std::this_thread::sleep_for(500ms);
    const std::size_t reportedLater = server.CountLines("out of file descriptors");

    ::setrlimit(RLIMIT_NOFILE, &saved);
    child.End();
    for (int fd : {go[0], go[1], ready[0], ready[1]}) ::close(fd);
    ASSERT_TRUE(started);
    EXPECT_EQ(reported, 1u);
    EXPECT_EQ(reportedLater, 1u);
    // The server serves again once descriptors are free.
    HttpClient client(port);
    EXPECT_EQ(client.Send("POST", "/x", "four").body, "4");
}

} // namespace
} // namespace backend::coretest
