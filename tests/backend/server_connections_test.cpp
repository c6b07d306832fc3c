// The server's connections under abuse: malformed framing gets a reply,
// connections that never finish their header are closed.

#include <algorithm>
#include <mutex>
#include <thread>

#include "backend/server/HttpServer.h"
#include "server_test_support.h"

namespace backend::coretest {
namespace {

using namespace std::chrono_literals;

// A server whose handler answers with the length of the body it got.
class TestServer {
public:
    explicit TestServer(server::ServerOptions options = {}) {
        options.log = [this](const std::string& line) {
            std::lock_guard lock(_mutex);
            _lines.push_back(line);
        };
        _server = std::make_unique<server::HttpServer>(
            options, [](HttpRequest&& request, std::shared_ptr<server::Exchange> exchange) {
                exchange->Reply(HttpResponse::Json(200, std::to_string(request.body.size())));
            });
        _thread = std::thread([this] { _server->Run(); });
    }
    ~TestServer() {
        _server->Stop();
        _thread.join();
    }
    std::uint16_t Port() const { return _server->Port(); }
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

} // namespace
} // namespace backend::coretest
