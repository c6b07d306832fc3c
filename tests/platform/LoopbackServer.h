/*
 * Accepts connections on one thread and serves each on a thread of its own, with one mutex
 * guarding the stop flag, the open sockets, the workers and the recorded requests. AcceptLoop
 * registers a socket and starts Serve, which parses the request, records it and calls the handler
 * with a Connection that borrows the socket. Handlers can run at the same time, so state they
 * share needs its own locking. Stop sets the flag, shuts the sockets down so that blocked calls
 * return, and then joins the threads; a handler must therefore return once its Connection reports
 * a stop or a failed write.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for tests and benchmarks, built on plain
// sockets: one thread per connection reads a request and hands it to the
// handler, which writes whatever bytes it likes (a fixed reply, garbage, a
// cut reply, a stream of chunks) or waits; the connection closes when the
// handler returns. Stop (or the destructor) wakes every waiting handler.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace loopback {

struct ReceivedRequest {
    std::string Method, Target;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;

    // Compares names without regard to case and returns the first match. A missing header and an
    // empty one both give an empty string.
    std::string Header(std::string_view name) const {
        for (auto& [n, v] : Headers)
            if (n.size() == name.size() &&
                std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                return v;
        return {};
    }
};

// A full reply that closes the connection after the body.
inline std::string Reply(int status, std::string_view body, std::string_view contentType = "text/plain",
                         std::string_view extraHeaders = "") {
    // The blank line follows extraHeaders directly, so each extra header must bring its own line
    // end, as in "X-Test: 1\r\n".
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: " + std::string(contentType) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + std::string(extraHeaders) +
           "\r\n" + std::string(body);
}

// The head of an event stream (no length: the body lasts until the connection closes).
inline std::string EventStreamHead() {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
}

class Server;

class Connection {
public:
    // The descriptor is borrowed: Serve closes it after the handler returns, so a Connection must
    // not be kept beyond that.
    Connection(Server& server, int fd) : _server(server), _fd(fd) {}
    // False once the peer has gone.
    bool Write(std::string_view bytes) {
        while (!bytes.empty()) {
            // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
            // to a closed peer into an error return; without it SIGPIPE would end the whole test
            // process.
            ssize_t n = ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Waits, returning early (false) when the server stops.
    bool Sleep(std::chrono::milliseconds duration);
    // Waits until the client closes the connection or the server stops; true when the client closed it.
    bool WaitForClientClose();
    bool Stopping() const;

private:
    Server& _server;
    int _fd;
};

class Server {
public:
    using Handler = std::function<void(const ReceivedRequest&, Connection&)>;

    explicit Server(Handler handler) : _handler(std::move(handler)) {
        _listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The port stays zero, so the system picks a free one and servers in parallel tests do not
        // collide. getsockname below reads back which one it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(_listenFd, 128) != 0)
            throw std::runtime_error("loopback server: cannot listen");
        socklen_t length = sizeof address;
        ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        // Started in the body and last: the loop uses the mutex and lists declared after
        // _acceptor, which do not exist yet while the initializer list runs.
        _acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~Server() { Stop(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int Port() const { return _port; }
    std::string Url(std::string_view target = "/") const {
        return "http://127.0.0.1:" + std::to_string(_port) + std::string(target);
    }
    // Returns a copy, since workers may append at the same time. A request is in the list before
    // its handler runs, so a handler that is still waiting already counts.
    std::vector<ReceivedRequest> Requests() const {
        std::lock_guard lock(_mutex);
        return _requests;
    }
    std::size_t OpenConnections() const {
        std::lock_guard lock(_mutex);
        return _openFds.size();
    }
    // Connections whose client hung up while the handler waited in WaitForClientClose.
    int ClientCloses() const { return _clientCloses.load(); }

    // Ends the server in a fixed order: flag, sockets, waiters, acceptor, workers, listening
    // socket. A later call returns at once, which lets the destructor follow an explicit Stop.
    void Stop() {
        {
            std::lock_guard lock(_mutex);
            if (_stopping) return;
            // Set under the mutex that Sleep waits with, so a handler cannot check the flag, miss
            // the notification and then sleep its full time.
            _stopping = true;
            ::shutdown(_listenFd, SHUT_RDWR);
            // Shut down but not closed: each worker still owns its descriptor and closes it in
            // Serve.
            for (int fd : _openFds) ::shutdown(fd, SHUT_RDWR);
        }
        _wake.notify_all();
        // With the acceptor gone no new worker can appear, so the list moved out below is
        // complete.
        if (_acceptor.joinable()) _acceptor.join();
        std::vector<Worker> workers;
        {
            std::lock_guard lock(_mutex);
            workers = std::move(_workers);
        }
        // Joined without the lock, because a finishing worker needs it in Serve to take its socket
        // off the list.
        for (auto& w : workers) w.thread.join();
        ::close(_listenFd);
    }

private:
    friend class Connection;

    void AcceptLoop() {
        for (;;) {
            int fd = ::accept(_listenFd, nullptr, nullptr);
            std::lock_guard lock(_mutex);
            // A connection accepted while Stop was running is not in _openFds, so Stop did not
            // shut it down; it is closed here without a worker.
            if (_stopping) {
                if (fd >= 0) ::close(fd);
                return;
            }
            if (fd < 0) continue;
            int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            _openFds.push_back(fd);
            // Join the workers that are done, so that long runs do not pile up threads.
            std::erase_if(_workers, [](Worker& w) {
                // Joining happens under the mutex, so it must wait only for workers past Serve.
                // One still serving would need this same mutex to finish, and both would hang.
                if (!*w.done) return false;
                w.thread.join();
                return true;
            });
            // Shared with the thread because the Worker entry moves when the vector grows or
            // shrinks, while the flag has to stay in one place.
            auto done = std::make_shared<std::atomic<bool>>(false);
            _workers.push_back({std::thread([this, fd, done] {
                                    Serve(fd);
                                    *done = true;
                                }),
                                done});
        }
    }

    void Serve(int fd) {
        ReceivedRequest request;
        if (ReadRequest(fd, request)) {
            {
                std::lock_guard lock(_mutex);
                _requests.push_back(request);
            }
            Connection connection(*this, fd);
            // Called without the lock, since Sleep and Stopping take it themselves.
            _handler(request, connection);
        }
        // Taking the descriptor off the list and closing it happen under one lock. Otherwise Stop
        // could shut down a number the system had already given to another socket.
        std::lock_guard lock(_mutex);
        std::erase(_openFds, fd);
        ::close(fd);
    }

    // Reads up to the blank line that ends the head, then until the body has Content-Length bytes.
    // False means the peer closed or failed before that, and the request is then neither recorded
    // nor handled.
    static bool ReadRequest(int fd, ReceivedRequest& out) {
        std::string data;
        char buffer[4096];
        std::size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        std::string head = data.substr(0, headEnd);
        std::size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        auto firstSpace = requestLine.find(' ');
        auto secondSpace = requestLine.find(' ', firstSpace + 1);
        out.Method = requestLine.substr(0, firstSpace);
        // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so this takes 6 characters from 4:
        // "/a?b=1".
        out.Target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        std::size_t length = 0;
        std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            std::size_t end = head.find("\r\n", pos);
            // The head was cut before its blank line, so the last header has no line end of its
            // own.
            if (end == std::string::npos) end = head.size();
            std::string line = head.substr(pos, end - pos);
            auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon), value = line.substr(colon + 1);
                // For a value of spaces alone the search gives npos, and the erase empties it.
                value.erase(0, value.find_first_not_of(' '));
                out.Headers.emplace_back(name, value);
                std::string lower = name;
                for (auto& c : lower) c = static_cast<char>(std::tolower(c));
                if (lower == "content-length") length = std::stoul(value);
            }
            pos = end + 2;
        }
        // Skips the four bytes of the blank line; body bytes that came along with the head are
        // kept.
        out.Body = data.substr(headEnd + 4);
        while (out.Body.size() < length) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            out.Body.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    Handler _handler;
    int _listenFd = -1;
    int _port = 0;
    std::thread _acceptor;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::vector<int> _openFds;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> _workers;
    std::vector<ReceivedRequest> _requests;
    // Atomic because handlers raise it without holding the mutex.
    std::atomic<int> _clientCloses{0};
};

// The predicate covers a stop that came before the call, which returns false at once, and wake-ups
// without a cause, which go on waiting. True means the full time has passed.
inline bool Connection::Sleep(std::chrono::milliseconds duration) {
    std::unique_lock lock(_server._mutex);
    return !_server._wake.wait_for(lock, duration, [this] { return _server._stopping; });
}

// Throws away further bytes from the client until recv ends or fails. Stop causes that too, but it
// sets the flag before the shutdown, so the check below tells the two apart.
inline bool Connection::WaitForClientClose() {
    char buffer[256];
    for (;;) {
        ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
        if (n > 0) continue;
        // A client that closes with unread data resets the connection instead of ending it.
        if (Stopping()) return false;
        ++_server._clientCloses;
        return true;
    }
}

inline bool Connection::Stopping() const {
    std::lock_guard lock(_server._mutex);
    return _server._stopping;
}

// A loopback port that nothing listens on (bound, then released).
inline int ClosedPort() {
    // Port zero lets the system choose. As listen is not called, a connection to the returned port
    // is refused for as long as nobody else takes it.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace loopback
