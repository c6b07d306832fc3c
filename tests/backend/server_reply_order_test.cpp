// Replies leave at the end of their turn, from the network thread or, when a
// turn answers many connections at once, from the sender threads: each
// client still gets its replies whole and in the order it asked, also when
// it reads slower than they come, when it asks for an event stream before
// taking an earlier reply, and when it asks for the connection to close.

#include <poll.h>
#include <sys/socket.h>

#include <mutex>
#include <thread>

#include "backend/server/HttpServer.h"
#include "server_test_support.h"

namespace backend::coretest {
namespace {

using namespace std::chrono_literals;

// Holds each request's exchange until `group` of them are waiting, then
// answers them all in one go, as a group commit does. A request's reply is
// its body, `repeat` times over.
class GroupingServer {
public:
    GroupingServer(std::size_t group, std::size_t repeat) : _group(group), _repeat(repeat) {
        _server = std::make_unique<server::HttpServer>(
            server::ServerOptions{}, [this](HttpRequest&& request, std::shared_ptr<server::Exchange> exchange) {
                if (request.path == "/stream") {
                    auto sink = exchange->StartStream([](database::StreamSink*) {});
                    sink->Send(std::make_shared<const std::string>("event: put\ndata: streamed\n\n"));
                    _sinks.push_back(sink);
                    return;
                }
                std::string body;
                for (std::size_t i = 0; i < _repeat; ++i) body += request.body;
                _waiting.emplace_back(std::move(exchange), std::move(body));
                if (_waiting.size() < _group) return;
                for (auto& [waiting, reply] : _waiting) waiting->Reply(HttpResponse::Json(200, std::move(reply)));
                _waiting.clear();
            });
        _thread = std::thread([this] { _server->Run(); });
    }
    ~GroupingServer() {
        _server->Stop();
        _thread.join();
    }
    std::uint16_t Port() const { return _server->Port(); }

private:
    std::size_t _group;
    std::size_t _repeat;
    std::vector<std::pair<std::shared_ptr<server::Exchange>, std::string>> _waiting; // network thread
    std::vector<std::shared_ptr<database::StreamSink>> _sinks;
    std::unique_ptr<server::HttpServer> _server;
    std::thread _thread;
};

int Connect(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

std::string Post(const std::string& body, const std::string& extra = "") {
    return "POST /echo HTTP/1.1\r\nHost: x\r\n" + extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

void SendAll(int fd, const std::string& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Reads until `done` holds for what arrived, the peer closes, or 30 s pass.
std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& done, bool* closed = nullptr) {
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done(received) && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) continue;
        char chunk[65536];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        received.append(chunk, static_cast<std::size_t>(n));
    }
    return received;
}

// Where the bodies of the whole replies in `received` are, in order.
std::vector<std::pair<std::size_t, std::size_t>> BodySpans(const std::string& received) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t at = 0;
    for (;;) {
        auto end = received.find("\r\n\r\n", at);
        if (end == std::string::npos) break;
        auto length = received.find("Content-Length: ", at);
        if (length == std::string::npos || length > end) break;
        std::size_t size = std::strtoul(received.c_str() + length + 16, nullptr, 10);
        if (received.size() < end + 4 + size) break;
        spans.emplace_back(end + 4, size);
        at = end + 4 + size;
    }
    return spans;
}

std::vector<std::string> Bodies(const std::string& received) {
    std::vector<std::string> bodies;
    for (auto [at, size] : BodySpans(received)) bodies.push_back(received.substr(at, size));
    return bodies;
}

std::string Repeated(const std::string& unit, std::size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

TEST(ReplyOrderTest, RepliesReleasedTogetherReachEachClientInOrder) {
    constexpr int kClients = 8;
    constexpr int kRounds = 5;
    GroupingServer server(kClients, 1);
    std::vector<int> fds;
    for (int c = 0; c < kClients; ++c) fds.push_back(Connect(server.Port()));
    // Each client sends all its requests at once; the server answers them a
    // round (one per client) at a time.
    for (int c = 0; c < kClients; ++c) {
        std::string burst;
        for (int r = 0; r < kRounds; ++r) burst += Post("c" + std::to_string(c) + "r" + std::to_string(r));
        SendAll(fds[c], burst);
    }
    for (int c = 0; c < kClients; ++c) {
        auto bodies = Bodies(ReadUntil(fds[c], [&](const std::string& got) { return Bodies(got).size() >= kRounds; }));
        std::vector<std::string> expected;
        for (int r = 0; r < kRounds; ++r) expected.push_back("c" + std::to_string(c) + "r" + std::to_string(r));
        EXPECT_EQ(bodies, expected) << "client " << c;
        ::close(fds[c]);
    }
}

// Replies far larger than a socket's buffer, to clients that start reading
// late: the rest of each waits for room and arrives whole.
TEST(ReplyOrderTest, ALargeReplyToASlowReaderArrivesWhole) {
    constexpr int kClients = 3;
    constexpr std::size_t kRepeat = 2'000'000; // 6 bytes: 12 MB a reply, more than the socket buffers hold
    GroupingServer server(kClients, kRepeat);
    std::vector<int> fds;
    for (int c = 0; c < kClients; ++c) {
        fds.push_back(Connect(server.Port()));
        SendAll(fds[c], Post("big" + std::to_string(c) + "..") + Post("end" + std::to_string(c) + ".."));
    }
    std::this_thread::sleep_for(300ms);
    for (int c = 0; c < kClients; ++c) {
        // Cheap to ask while the bytes come: only the last header is parsed again.
        auto whole = [](const std::string& got) {
            return got.size() > 2 * 6 * kRepeat && BodySpans(got).size() >= 2;
        };
        auto bodies = Bodies(ReadUntil(fds[c], whole));
        ASSERT_EQ(bodies.size(), 2u) << "client " << c;
        EXPECT_TRUE(bodies[0] == Repeated("big" + std::to_string(c) + "..", kRepeat))
            << "client " << c << ": the first reply is not whole";
        EXPECT_TRUE(bodies[1] == Repeated("end" + std::to_string(c) + "..", kRepeat))
            << "client " << c << ": the second reply is not whole";
        ::close(fds[c]);
    }
}

TEST(ReplyOrderTest, AStreamAskedForBeforeTheLastReplyWasTakenComesAfterIt) {
    GroupingServer server(1, 1);
    int fd = Connect(server.Port());
    SendAll(fd, Post("first") + "GET /stream HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n");
    std::string got = ReadUntil(fd, [](const std::string& s) { return s.find("data: streamed") != std::string::npos; });
    const auto reply = got.find("\r\n\r\nfirst");
    const auto stream = got.find("text/event-stream");
    ASSERT_NE(reply, std::string::npos) << got;
    ASSERT_NE(stream, std::string::npos) << got;
    EXPECT_LT(reply, stream) << got;
    EXPECT_LT(stream, got.find("data: streamed")) << got;
    ::close(fd);
}

TEST(ReplyOrderTest, AClientThatAsksToCloseGetsItsReplyThenTheEnd) {
    GroupingServer server(1, 1);
    int fd = Connect(server.Port());
    SendAll(fd, Post("bye", "Connection: close\r\n"));
    bool closed = false;
    std::string got = ReadUntil(fd, [](const std::string&) { return false; }, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Bodies(got), std::vector<std::string>{"bye"});
    EXPECT_NE(got.find("Connection: close"), std::string::npos) << got;
    ::close(fd);
}

// Thousands of requests in one send, each answered at once by its handler
// (so that reading the next one starts inside answering the last): every
// reply comes, in order.
TEST(ReplyOrderTest, ALongPipelineOfImmediateRepliesIsAnsweredInOrder) {
    constexpr int kRequests = 20000;
    server::HttpServer server(server::ServerOptions{}, [](HttpRequest&& request, std::shared_ptr<server::Exchange> exchange) {
        exchange->Reply(HttpResponse::Json(200, request.path.substr(1)));
    });
    std::thread loop([&] { server.Run(); });
    int fd = Connect(server.Port());
    std::string burst;
    // With bodies: reading a body fills the buffer with many requests at once.
    for (int i = 0; i < kRequests; ++i) burst += "POST /" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\nb";
    std::thread writer([&] { ::send(fd, burst.data(), burst.size(), MSG_NOSIGNAL); });
    std::string got = ReadUntil(fd, [&](const std::string& received) {
        return received.size() > static_cast<std::size_t>(kRequests) * 60 && BodySpans(received).size() >= kRequests;
    });
    writer.join();
    auto bodies = Bodies(got);
    ASSERT_EQ(bodies.size(), static_cast<std::size_t>(kRequests));
    for (int i = 0; i < kRequests; ++i) ASSERT_EQ(bodies[i], std::to_string(i)) << i;
    ::close(fd);
    server.Stop();
    loop.join();
}

} // namespace
} // namespace backend::coretest
