/*
 * Runs the servers under test and gives the benchmarks blocking loopback sockets to reach them.
 * BenchBackend runs the backend inside the benchmark process, while RedisServer forks a child;
 * each keeps its files in a TempDir and offers a port that Connect accepts. Requests are built as
 * strings, written by SendAll, and answered through a per-connection buffer that keeps bytes
 * beyond the current reply for the next call. Socket failures in these helpers surface as
 * std::runtime_error.
 */
#pragma once
// Shared pieces of the backend benchmarks: a backend on an ephemeral port,
// a raw-socket HTTP/1.1 client, event-stream connections, a minimal Redis
// client and a redis-server child process for the anchor figures.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/Backend.h"

namespace benchsupport {

using Clock = std::chrono::steady_clock;

// Lifts the soft limit to the hard one, which needs no privilege. Client and server ends live in
// the same process, so 5,000 streams take about 10,000 descriptors.
inline void RaiseFileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable string; each
        // instance gets its own directory.
        std::string pattern = (std::filesystem::temp_directory_path() / "dunmarel-bench-XXXXXX").string();
        _path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Open rules for the benchmark's own nodes; the catalogue as the shop ships it.
inline const char* kBenchRules = R"RULES({"rules": {
  "ShopItemData": {".read": true},
  "Cart": {".read": true, "$cartId": {".write": "newData.child('UserId').isString()"}},
  "room": {".read": true, ".write": true},
  "other": {".read": true, ".write": true}
}})RULES";

class BenchBackend {
public:
    explicit BenchBackend(nlohmann::json settings = nlohmann::json::object()) {
        RaiseFileLimit();
        auto rules = _dir.path() / "bench.rules.json";
        // The temporary stream closes at the end of this statement, so the rules are written out
        // before the backend is created.
        std::ofstream(rules) << kBenchRules;
        backend::BackendOptions options;
        options.dataDir = _dir.path() / "data";
        options.rulesFile = rules;
        options.settings = std::move(settings);
        options.seedDemoShop = false;
        options.log = [](const std::string&) {};
        _backend = std::make_unique<backend::Backend>(options);
        _backend->Start();
    }
    std::uint16_t Port() const { return _backend->Port(); }
    // Refills the mutable member to have something to return by reference; the reference is valid
    // as long as this object lives.
    const std::filesystem::path& DataDir() const { return _dataDir = _dir.path() / "data"; }

private:
    // Declared before _backend so that it is destroyed after it: the backend is gone before its
    // directory is deleted.
    TempDir _dir;
    mutable std::filesystem::path _dataDir;
    std::unique_ptr<backend::Backend> _backend;
};

// Returns a connected descriptor that the caller must close; on failure it throws and leaves none
// open.
inline int Connect(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("connect");
    }
    int one = 1;
    // Without this, a small request could be held back until earlier data is acknowledged, and
    // that delay would show in the latencies.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

inline void SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may accept just part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the process.
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("send");
        sent += static_cast<std::size_t>(n);
    }
}

// A keep-alive HTTP/1.1 connection that reads Content-Length replies.
class HttpConnection {
public:
    explicit HttpConnection(std::uint16_t port) : _fd(Connect(port)) {}
    ~HttpConnection() { ::close(_fd); }
    // The destructor closes _fd, so a copy would close the same descriptor twice.
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    static std::string Request(const std::string& method, const std::string& target, const std::string& body = "") {
        return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    // Sends one request and returns the reply's status and body.
    int Call(const std::string& request, std::string* body = nullptr) {
        SendAll(_fd, request);
        return ReadReply(body);
    }
    // Reads until the blank line, then until the announced body length is buffered, and cuts
    // exactly that reply out of the buffer. Replies come back in request order.
    int ReadReply(std::string* body = nullptr) {
        std::size_t headerEnd;
        while ((headerEnd = _buffer.find("\r\n\r\n")) == std::string::npos) Fill();
        // Skips the 9 characters of "HTTP/1.1 "; atoi then stops at the space after the code, so
        // "HTTP/1.1 200 OK" gives 200.
        int status = std::atoi(_buffer.c_str() + 9);
        std::size_t length = 0;
        auto at = _buffer.find("Content-Length: ");
        // A match past headerEnd belongs to a body and is ignored. With no such header, as in a
        // 204 reply, the length stays 0. The 16 is the length of "Content-Length: ".
        if (at != std::string::npos && at < headerEnd) length = std::strtoul(_buffer.c_str() + at + 16, nullptr, 10);
        while (_buffer.size() < headerEnd + 4 + length) Fill();
        if (body) body->assign(_buffer, headerEnd + 4, length);
        _buffer.erase(0, headerEnd + 4 + length);
        return status;
    }

private:
    void Fill() {
        char chunk[65536];
        ssize_t n = ::recv(_fd, chunk, sizeof chunk, 0);
        // Zero means the peer closed; throwing here ends the loops in ReadReply, which would
        // otherwise wait for bytes that never come.
        if (n <= 0) throw std::runtime_error("connection closed");
        _buffer.append(chunk, static_cast<std::size_t>(n));
    }
    int _fd;
    std::string _buffer;
};

// Opens an event stream and reads its header; returns the socket.
inline int OpenStream(std::uint16_t port, const std::string& target) {
    // Returns once the request is sent: the header and first events are still unread in the
    // socket, for the caller to drain. The caller also closes the descriptor.
    int fd = Connect(port);
    SendAll(fd, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n");
    return fd;
}

// A redis-server on an ephemeral port in a directory of its own; nothing when
// the program is not installed.
class RedisServer {
public:
    static std::unique_ptr<RedisServer> Start(bool fsyncEveryWrite) {
        if (std::system("command -v redis-server >/dev/null 2>&1") != 0) return nullptr;
        auto server = std::unique_ptr<RedisServer>(new RedisServer());
        // An ephemeral port: bind to 0, take the number, let redis bind it.
        int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        // The port was left 0 for the system to choose, so the chosen number has to be read back.
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
        server->_port = ntohs(address.sin_port);
        ::close(probe);
        server->_pid = fork();
        if (server->_pid == 0) {
            std::string port = std::to_string(server->_port);
            int null = ::open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            // The empty --save turns snapshots off, and "always" takes effect just when the
            // append-only file is on.
            execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "",
                   "--appendonly", fsyncEveryWrite ? "yes" : "no", "--appendfsync", "always", "--dir",
                   server->_dir.path().c_str(), "--maxclients", "20000", static_cast<char*>(nullptr));
            // Reached if exec fails. _exit ends the child without running the exit handlers or
            // flushing the stdio buffers copied from the benchmark.
            _exit(127);
        }
        // Polls until a connection is accepted, up to 100 tries with 50 ms pauses, so about 5
        // seconds. On giving up, the server object's destructor stops the child.
        for (int i = 0; i < 100; ++i) {
            try {
                ::close(Connect(server->_port));
                return server;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        return nullptr;
    }
    ~RedisServer() {
        // _pid is -1 until the fork, and kill(-1) would signal every process it may reach. Waiting
        // reaps the child and lets it finish before _dir is removed.
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    std::uint16_t Port() const { return _port; }

private:
    RedisServer() = default;
    TempDir _dir;
    std::uint16_t _port = 0;
    pid_t _pid = -1;
};

// RESP: one command as an array of bulk strings.
inline std::string RedisCommand(const std::vector<std::string>& words) {
    // Lengths count bytes, so words may hold spaces or line breaks: {"SET", "k", "v"} becomes *3,
    // $3, SET, $1, k, $1, v, each followed by CRLF.
    std::string out;
    out.append(1, '*').append(std::to_string(words.size())).append("\r\n");
    for (const auto& w : words) out.append(1, '$').append(std::to_string(w.size())).append("\r\n").append(w).append("\r\n");
    return out;
}

// Reads one simple reply line ("+OK", ":5") of a request/reply connection.
class RedisConnection {
public:
    explicit RedisConnection(std::uint16_t port) : _fd(Connect(port)) {}
    ~RedisConnection() { ::close(_fd); }
    // Suits commands answered by a single line, such as SET and PUBLISH. A bulk reply would return
    // its "$" length line and leave the payload for the next Call.
    std::string Call(const std::string& command) {
        SendAll(_fd, command);
        std::size_t end;
        while ((end = _buffer.find("\r\n")) == std::string::npos) {
            char chunk[4096];
            ssize_t n = ::recv(_fd, chunk, sizeof chunk, 0);
            if (n <= 0) throw std::runtime_error("redis closed");
            _buffer.append(chunk, static_cast<std::size_t>(n));
        }
        std::string line = _buffer.substr(0, end);
        _buffer.erase(0, end + 2);
        return line;
    }
    int Fd() const { return _fd; }

private:
    int _fd;
    std::string _buffer;
};

// Takes the samples by value, so sorting leaves the caller's order alone; an empty list gives 0.
inline double Percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // Rounds down to an existing sample without interpolating: with 5 samples, 0.99 gives 3.96 and
    // so index 3, while 1.0 gives index 4, the maximum.
    std::size_t index = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1));
    return samples[index];
}

} // namespace benchsupport
