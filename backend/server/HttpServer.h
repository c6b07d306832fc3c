#pragma once
// The backend's HTTP/1.1 server (Beast on Asio): keep-alive connections, a
// request size limit (a larger body gets 413 and is never read into memory),
// event streams. Requests are read and answered on one network thread that
// also owns the database; handlers run there and must not block. A turn's
// replies go out at its end, from that thread or, when there are many, from
// a few sender threads. An event stream's socket moves to one of a few
// stream writer threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backend/database/StreamSink.h"
#include "backend/database/socket/SocketPeer.h"
#include "backend/http/HttpMessage.h"

namespace backend::server {

// One request in flight. Reply exactly once, or turn the connection into an
// event stream. Callable from any thread (calls from others are posted to the
// network thread).
class Exchange {
public:
    virtual ~Exchange() = default;
    virtual void Reply(HttpResponse response) = 0;
    // Network thread only: sends the event-stream header; the returned sink
    // carries the frames. onGone runs (network thread) when the client leaves.
    virtual std::shared_ptr<database::StreamSink> StartStream(std::function<void(database::StreamSink*)> onGone) = 0;
    // Any thread: true once the client has closed its end of the connection
    // (or the connection broke), so that a reply would reach no one.
    virtual bool ClientGone() const { return false; }
    // Any thread, instead of a reply: closes the connection.
    virtual void Abandon() {}
    // Network thread: answers upgrade (the request, as the handler got it)
    // with a WebSocket; each message the client sends goes to onMessage, and
    // onGone runs once it is closed (both on the network thread). The
    // returned peer carries the messages to the client.
    virtual std::shared_ptr<database::SocketPeer> StartSocket(const HttpRequest& upgrade,
                                                              std::function<void(std::string)> onMessage,
                                                              std::function<void()> onGone) = 0;
};

using RequestHandler = std::function<void(HttpRequest&& request, std::shared_ptr<Exchange> exchange)>;

struct ServerOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;                 // 0: any free port
    std::size_t maxBodyBytes = 32u << 20;
    int idleTimeoutSeconds = 120;           // a keep-alive connection with no request is closed
    // A request's header must arrive whole within this time of its first
    // byte; a new connection must send it within this time of connecting.
    int headerTimeoutSeconds = 10;
    // Threads that write event streams. The database thread hands frames
    // over; a write seen by many listeners goes out on all of them at once.
    int streamThreads = 4;
    // Threads that send replies when a turn has more than a couple to send
    // (a group commit answers many at once); 0: the network thread sends all.
    int replyThreads = 3;
    // Bytes an event stream may have queued that its client has not taken;
    // past them the client reads too slowly and its stream is ended. Frames
    // are shared between streams, so this bounds what a client holds.
    std::size_t streamBacklogBytes = 16u << 20;
    // The request bodies being read or waiting for their reply, together: a
    // request whose body would pass it gets 503 before the body is read.
    std::size_t maxBodyBytesInFlight = 256u << 20;
    // Asked, before a body larger than kScreenedBodyBytes is read, with the
    // request's method, path, query and headers: a reply refuses the request
    // then (a bad token, say), so a large body is not read for nothing.
    std::function<std::optional<HttpResponse>(const HttpRequest& head)> screen;
    std::function<void(const std::string&)> log;
};

// Bodies up to this size are read before the request is looked at.
constexpr std::size_t kScreenedBodyBytes = 64 * 1024;

class HttpServer {
public:
    // Binds and listens; throws std::runtime_error when it cannot.
    HttpServer(ServerOptions options, RequestHandler handler);
    ~HttpServer();

    std::uint16_t Port() const;
    const std::string& Address() const;

    // Runs the network thread's loop until Stop; call from that thread.
    void Run();
    // Any thread: stops accepting, ends every connection, returns Run.
    void Stop();
    // Any thread: runs fn on the network thread.
    void Post(std::function<void()> fn);
    // Runs fn on the network thread once a second while running.
    void EverySecond(std::function<void()> fn);

    struct Impl; // the sessions reach the server's state through it

private:
    std::unique_ptr<Impl> _impl;
};

// Logs "<status> <METHOD> <path>: <error text>" for a reply with an error
// status (never the query, which may carry a token).
std::string DescribeError(const HttpRequest& request, const HttpResponse& response);

} // namespace backend::server
