#include "backend/server/HttpServer.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "backend/common/BurstLog.h"
#include "backend/common/ThreadName.h"
#include "backend/common/Utf8.h"
#include "backend/server/ReplyBytes.h"
#include "backend/server/ReplySenders.h"
#include "backend/server/SocketConnection.h"
#include "backend/server/StreamWriter.h"
#include "backend/server/UrlTarget.h"

namespace backend::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

constexpr std::size_t kHeaderLimit = 64 * 1024;
constexpr std::size_t kHeaderReadBytes = 4096;
constexpr auto kAcceptPause = std::chrono::milliseconds(100);  // before accepting again after a failure
constexpr auto kAcceptReportInterval = std::chrono::seconds(10);
constexpr std::uint64_t kDrainLimit = 64u << 20;        // body bytes discarded after a 413
// Replies a turn sends itself; more go to the sender threads. One or two
// are sent sooner here than a hand-over would take.
constexpr std::size_t kRepliesSentHere = 2;
constexpr int kReadNestingLimit = 8;                     // pipelined requests answered within one call

// dump() adds the quotes and escapes the message, so it can hold quotes or line breaks. It throws
// on text that is not UTF-8, so raw request bytes must not be passed in here.
HttpResponse ErrorReply(int status, const std::string& message) {
    return HttpResponse::Json(status, "{\n  \"error\" : " + nlohmann::json(message).dump() + "\n}\n");
}

// Raises the soft descriptor limit to the hard one, which a process may do without privileges.
// Each connection holds a descriptor, so this sets how many clients fit at once. A failure is
// ignored and the server runs with the limit it had.
void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// A header line that starts with a space or a tab continues the line before
// (obsolete folding): refused, as proxies may read it otherwise.
bool HasFoldedLine(std::string_view header) {
    // Looks at the byte after each line feed: in "A: b\r\n c" that is the space before c, so the
    // header is refused. The size check covers a line feed that ends the text and has no byte
    // after it.
    for (std::size_t at = header.find('\n'); at != std::string_view::npos && at + 1 < header.size();
         at = header.find('\n', at + 1))
        if (header[at + 1] == ' ' || header[at + 1] == '\t') return true;
    return false;
}

// A path as a log line may show it: its start, without control characters.
std::string LoggablePath(const std::string& path) {
    std::string shown = path.substr(0, 300);
    // The cast matters where char is signed: bytes from 128 up, as in UTF-8 text, would compare as
    // negative and turn into question marks.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32) c = '?';
    return shown;
}

// Runs a loop until it stops. An exception a handler lets out is logged and
// the loop goes on: nothing one request carries may end a thread (the
// exchange it left unanswered replies 500 when it is dropped).
void RunLoop(net::io_context& ioc, const std::function<void(const std::string&)>& log, const char* name) {
    // After an exception leaves run(), Asio allows run() to be called again without a restart, and
    // the handlers still queued are kept. A normal return means the loop was stopped or ran out of
    // work, and ends the thread's loop.
    for (;;) {
        try {
            ioc.run();
            return;
        } catch (const std::exception& e) {
            if (log) log(std::string(name) + ": a handler failed: " + e.what());
        } catch (...) {
            if (log) log(std::string(name) + ": a handler failed");
        }
    }
}

} // namespace

// Builds the one-line log text for an error reply, such as "404 GET /items: not found". It reads
// the message from the reply's own JSON body, where "error" may be a string or an object with a
// "message" string. Any other body, or an empty message, falls back to the first 200 bytes of the
// body.
std::string DescribeError(const HttpRequest& request, const HttpResponse& response) {
    std::string text;
    // With exceptions switched off, a body that is not JSON gives a discarded value, for which
    // is_object() is false.
    auto body = nlohmann::json::parse(response.body, nullptr, false);
    if (body.is_object() && body.contains("error")) {
        const auto& error = body["error"];
        if (error.is_string()) text = error.get<std::string>();
        else if (error.is_object() && error.contains("message") && error["message"].is_string())
            text = error["message"].get<std::string>();
    }
    if (text.empty()) text = response.body.substr(0, 200);
    // Keeps the entry on one line, as the message may come from a handler's reply.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return std::to_string(response.status) + " " + request.method + " " + LoggablePath(request.path) + ": " + text;
}

class Session;

class StreamConnection;


struct HttpServer::Impl {
    ServerOptions options;
    RequestHandler handler;
    net::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    net::steady_timer ticker{ioc};
    net::steady_timer acceptPause{ioc};
    std::chrono::steady_clock::time_point lastAcceptReport{};
    std::uint64_t acceptFailures = 0;
    std::vector<std::function<void()>> everySecond;
    std::set<std::weak_ptr<Session>, std::owner_less<std::weak_ptr<Session>>> sessions;
    std::vector<std::unique_ptr<StreamWriter>> writers;
    std::size_t nextWriter = 0;
    bool stopping = false;
    // Sessions with replies to send, gathered over a turn and sent at its end.
    std::vector<std::shared_ptr<Session>> toSend;
    bool sendPosted = false;
    std::unique_ptr<ReplySenders> senders; // declared after ioc: joined before it goes
    void QueueSend(std::shared_ptr<Session> session);
    void SendQueued();
    // Sessions drop their reservations on any thread (an exchange may end on
    // the service thread).
    std::atomic<std::size_t> bodyBytesInFlight{0};

    // Hands out writers in turn: with three of them the order is 0, 1, 2, 0. The constructor makes
    // at least one, so the modulo is never by zero. The index has no lock, so this belongs on the
    // network thread.
    StreamWriter& NextWriter() {
        StreamWriter& writer = *writers[nextWriter];
        nextWriter = (nextWriter + 1) % writers.size();
        return writer;
    }

    void Accept();
    void PauseAccepting(const beast::error_code& ec);
    void Tick();
    void Log(const std::string& line) {
        if (options.log) options.log(line);
    }
    // A 503 comes in bursts while the server is full: one line per burst.
    std::unique_ptr<BurstLog> refusals;
    void LogErrorReply(const HttpRequest& request, const HttpResponse& response) {
        if (response.status == 503)
            refusals->Note([&] { return DescribeError(request, response); });
        else
            Log(DescribeError(request, response));
    }
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpServer::Impl& server, tcp::socket socket)
        : _server(server), _stream(std::move(socket)), _fd(_stream.socket().native_handle()) {}
    ~Session() { ReleaseBody(); }

    void Start() { ReadHeader(); }
    void Close() {
        ReleaseBody();
        {
            std::lock_guard lock(_sendMutex); // no sender is mid-send on the descriptor
            _socketGone = true;
            _outbox.clear();
        }
        beast::error_code ec;
        _stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        _stream.socket().close(ec);
    }
    // Any thread: sends what the outbox holds, in order, without blocking.
    void SendOutbox();

    // Network thread.
    void Respond(HttpResponse response, bool keepAlive);
    std::shared_ptr<database::StreamSink> StartStream(std::function<void(database::StreamSink*)> onGone);
    std::shared_ptr<database::SocketPeer> StartSocket(const HttpRequest& upgrade, std::function<void(std::string)> onMessage,
                                                      std::function<void()> onGone);

    HttpServer::Impl& Server() { return _server; }
    int NativeHandle() { return _stream.socket().native_handle(); }
    const HttpRequest& Request() const { return _request; }

private:
    void ReadHeader();
    void ParseHeader();
    void OnHeader(beast::error_code ec);
    void ReadBody();
    void OnBody(beast::error_code ec);
    void Dispatch();
    void RejectAndClose(int status, const std::string& message) { RejectAndClose(ErrorReply(status, message)); }
    void RejectAndClose(HttpResponse response);
    std::optional<HttpResponse> Screen();
    bool ReserveBody(std::uint64_t bytes);
    void ReleaseBody() {
        if (_reservedBody) _server.bodyBytesInFlight -= std::exchange(_reservedBody, 0);
    }
    void Drain();
    // What happens once a reply is out.
    enum class AfterSend { ReadOn, Close, DrainAndClose };
    void Send(std::string bytes, AfterSend after);
    void WriteRest();
    void Finish(AfterSend after);
    bool HandOverSocket();

    HttpServer::Impl& _server;
    beast::tcp_stream _stream;
    // Replies on their way out. Filled on the network thread; sent from it or
    // from a sender thread, one at a time (_sending), under _sendMutex.
    struct Outgoing {
        std::string bytes;
        std::size_t sent = 0;
        AfterSend after = AfterSend::ReadOn;
    };
    const int _fd;
    std::mutex _sendMutex;
    std::deque<Outgoing> _outbox;
    bool _sending = false;      // queued for sending, being sent, or waiting for room
    bool _writingRest = false;  // the network thread writes the front's rest (asio)
    bool _socketGone = false;   // closed or handed over: the number may be another socket's now
    int _readNesting = 0;       // replies on the stack that went on to read the next request
    beast::flat_buffer _buffer;
    std::optional<http::request_parser<http::string_body>> _parser;
    HttpRequest _request;
    bool _keepAlive = false;
    bool _headerStarted = false; // bytes of the next request's header have arrived
    std::uint64_t _requests = 0;  // requests read on this connection
    std::string _peer;            // the client's address, asked once per connection
    std::size_t _reservedBody = 0; // this request's share of the bodies in flight

    bool _streaming = false; // the socket went to a stream writer
    std::array<char, 512> _scratch{};
    std::uint64_t _drained = 0;
};

// One event stream on a writer thread: the header, then the frames the
// database hands over, in order; a client that leaves (or reads too slowly)
// is reported to the database thread.
class StreamConnection final : public WriterConnection, public std::enable_shared_from_this<StreamConnection> {
public:
    StreamConnection(StreamWriter& writer, tcp::socket socket, HttpServer::Impl& server, std::string path)
        : _writer(writer), _socket(std::move(socket)), _server(server), _path(std::move(path)) {}

    // Runs on the network thread when the client is gone.
    void OnGone(std::function<void()> gone) { _gone = std::move(gone); }

    // Writer thread from here on.
    void Start() {
        _writer.connections.insert(weak_from_this());
        static const auto kHeader = std::make_shared<const std::string>(
            "HTTP/1.1 200 OK\r\nServer: dunmarel-backend\r\nContent-Type: text/event-stream\r\n"
            "Cache-Control: no-cache\r\nConnection: close\r\n\r\n");
        Queue(kHeader);
        Watch();
    }
    void Queue(std::shared_ptr<const std::string> frame) {
        if (_ended || _closing) return;
        _queuedBytes += frame->size();
        _frames.push_back(std::move(frame));
        if (_queuedBytes > _server.options.streamBacklogBytes) {
            net::post(_server.ioc, [server = &_server, path = _path] {
                server->Log("event stream " + path + ": the client reads too slowly; closing it");
            });
            return End();
        }
        if (!_writing) Write();
    }
    void Finish() {
        if (_ended) return;
        _closing = true;
        if (!_writing) Write();
    }
    void End() override {
        if (_ended) return;
        _ended = true;
        _frames.clear();
        beast::error_code ec;
        _socket.shutdown(tcp::socket::shutdown_both, ec);
        _socket.close(ec);
        _writer.connections.erase(weak_from_this());
        if (_gone) net::post(_server.ioc, std::move(_gone));
    }

private:
    // Sends everything queued as one gathered write. Only one write may be pending on the socket,
    // or the bytes of two could mix; _writing guards that, and the completion handler calls back
    // here for frames queued meanwhile.
    void Write() {
        if (_frames.empty()) {
            if (_closing) End();
            return;
        }
        _writing = true;
        // Holds the frames until the write completes, since the buffers below only point into
        // their strings.
        _inFlight.assign(_frames.begin(), _frames.end());
        _frames.clear();
        _buffers.clear();
        for (const auto& f : _inFlight) _buffers.emplace_back(f->data(), f->size());
        net::async_write(_socket, _buffers, [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->_writing = false;
            // On an error n may be less than what was queued. The minimum keeps the unsigned count
            // from wrapping below zero.
            self->_queuedBytes -= std::min(self->_queuedBytes, n);
            self->_inFlight.clear();
            if (ec) return self->End();
            self->Write();
        });
    }
    // Keeps a read pending for as long as the stream is open. Whatever the client sends is thrown
    // away; the read is there so that a disconnect is noticed even when no frames are being
    // written.
    void Watch() {
        _socket.async_read_some(net::buffer(_scratch), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->End();
            self->Watch();
        });
    }

    StreamWriter& _writer;
    tcp::socket _socket;
    HttpServer::Impl& _server;
    std::string _path;
    std::function<void()> _gone;
    bool _writing = false;
    bool _closing = false;
    bool _ended = false;
    std::deque<std::shared_ptr<const std::string>> _frames;
    std::vector<std::shared_ptr<const std::string>> _inFlight;
    std::vector<net::const_buffer> _buffers;
    std::size_t _queuedBytes = 0;
    std::array<char, 512> _scratch{};
};

namespace {

// The database's handle on a stream: hands frames to its writer thread.
class StreamSinkImpl final : public database::StreamSink {
public:
    StreamSinkImpl(std::shared_ptr<StreamConnection> connection, net::io_context& writer)
        : _connection(std::move(connection)), _writer(writer) {}
    // Returns without waiting for the write. One sender's frames keep their order, because the
    // writer's loop runs posted work in sequence on one thread.
    void Send(std::shared_ptr<const std::string> frame) override {
        net::post(_writer, [c = _connection, frame = std::move(frame)]() mutable { c->Queue(std::move(frame)); });
    }
    void Close() override {
        net::post(_writer, [c = _connection] { c->Finish(); });
    }

private:
    std::shared_ptr<StreamConnection> _connection;
    net::io_context& _writer;
};

class ExchangeImpl final : public Exchange {
public:
    ExchangeImpl(std::shared_ptr<Session> session, bool keepAlive)
        : _session(std::move(session)), _keepAlive(keepAlive), _socket(_session->NativeHandle()) {}
    ~ExchangeImpl() override {
        // A handler that dropped the exchange without replying.
        if (!_done && _session) {
            auto session = _session;
            bool keepAlive = _keepAlive;
            net::post(session->Server().ioc, [session, keepAlive] {
                session->Respond(ErrorReply(500, "Internal error"), keepAlive);
            });
        }
    }
    void Reply(HttpResponse response) override {
        if (_done) return;
        _done = true;
        auto& ioc = _session->Server().ioc;
        if (ioc.get_executor().running_in_this_thread()) return _session->Respond(std::move(response), _keepAlive);
        net::post(ioc, [session = _session, keepAlive = _keepAlive, response = std::move(response)]() mutable {
            session->Respond(std::move(response), keepAlive);
        });
    }
    std::shared_ptr<database::StreamSink> StartStream(std::function<void(database::StreamSink*)> onGone) override {
        _done = true;
        return _session->StartStream(std::move(onGone));
    }
    // The session reads nothing while its request is handled, so the socket
    // is asked directly; it stays open until the exchange ends.
    bool ClientGone() const override {
        pollfd state{_socket, POLLRDHUP, 0};
        return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
    void Abandon() override {
        if (_done) return;
        _done = true;
        net::post(_session->Server().ioc, [session = _session] { session->Close(); });
    }
    std::shared_ptr<database::SocketPeer> StartSocket(const HttpRequest& upgrade, std::function<void(std::string)> onMessage,
                                                      std::function<void()> onGone) override {
        _done = true;
        return _session->StartSocket(upgrade, std::move(onMessage), std::move(onGone));
    }

private:
    std::shared_ptr<Session> _session;
    bool _keepAlive;
    int _socket;
    bool _done = false;
};

} // namespace

void Session::ReadHeader() {
    // The limits belong to the parser, so they have to be set again each time it is replaced.
    _parser.emplace();
    _parser->header_limit(kHeaderLimit);
    _parser->body_limit(_server.options.maxBodyBytes);
    _headerStarted = false;
    ParseHeader();
}

// The header is parsed from the buffer as its bytes arrive, so its raw form
// can be checked (folded lines) before it is consumed. A new connection has
// the header deadline for its first request; a kept-alive one waits for the
// next request's first byte up to the idle timeout, then has the header
// deadline for the rest of the header.
void Session::ParseHeader() {
    if (_buffer.size() > 0) {
        if (!_headerStarted) {
            _headerStarted = true;
            _stream.expires_after(std::chrono::seconds(_server.options.headerTimeoutSeconds));
        }
        beast::error_code ec;
        const auto bytes = _buffer.data();
        // The parser is given the header only once it is all there: handed
        // a part, it may keep some of it and then misread the rest.
        const std::string_view text(static_cast<const char*>(bytes.data()), bytes.size());
        const bool whole = text.find("\n\r\n") != std::string_view::npos || text.find("\n\n") != std::string_view::npos;
        const std::size_t used = whole ? _parser->put(bytes, ec) : 0;
        if (!whole) ec = http::error::need_more;
        if (ec != http::error::need_more) {
            if (!ec && HasFoldedLine(std::string_view(static_cast<const char*>(bytes.data()), used)))
                return RejectAndClose(400, "Bad request: obsolete line folding in the header");
            _buffer.consume(used);
            return OnHeader(ec);
        }
        if (_buffer.size() >= kHeaderLimit) return RejectAndClose(431, "Request header fields too large");
    } else if (!_headerStarted) {
        const bool fresh = _requests == 0;
        _stream.expires_after(std::chrono::seconds(fresh ? _server.options.headerTimeoutSeconds
                                                         : _server.options.idleTimeoutSeconds));
    }
    _stream.async_read_some(_buffer.prepare(kHeaderReadBytes), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->_buffer.commit(n);
        if (ec) return self->Close();
        self->ParseHeader();
    });
}

// Decides from the header alone whether the body will be read: first parse errors, then the
// declared length, then the screen, then room among the bodies in flight. Each refusal comes
// before any wait for the body.
void Session::OnHeader(beast::error_code ec) {
    if (ec == http::error::header_limit) return RejectAndClose(431, "Request header fields too large");
    if (ec == http::error::body_limit) return RejectAndClose(413, "Request body too large");
    if (ec) {
        // A client that closed, reset or timed out gets no reply, as there is nobody left to read
        // it. What remains are parse errors, answered with 400.
        if (ec != http::error::end_of_stream && ec != net::error::eof && ec != beast::error::timeout &&
            ec != net::error::operation_aborted && ec != net::error::connection_reset)
            RejectAndClose(400, "Bad request: " + ec.message());
        else
            Close();
        return;
    }
    auto length = _parser->content_length();
    if (length && *length > _server.options.maxBodyBytes) return RejectAndClose(413, "Request body too large");
    if (!_parser->is_done()) {
        // A chunked body may grow to the limit.
        const std::uint64_t bodyBytes = length ? *length : _server.options.maxBodyBytes;
        // Only bodies above the threshold are screened early, so a refused request does not cost a
        // large upload. A chunked body counts as the maximum here, whatever its real size turns
        // out to be.
        if (bodyBytes > kScreenedBodyBytes)
            if (auto refusal = Screen()) return RejectAndClose(std::move(*refusal));
        if (!ReserveBody(bodyBytes))
            return RejectAndClose(503, "Too many request bodies are being read at once; try again shortly");
    }
    auto& header = _parser->get();
    auto expect = header[http::field::expect];
    // The client is waiting for permission to send its body. It is given only after the checks and
    // the reservation above, so a refused client gets the refusal instead.
    if (!_parser->is_done() && beast::iequals(expect, "100-continue")) {
        // Static because the write is asynchronous and its buffer must outlive this call.
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        net::async_write(_stream, net::buffer(kContinue), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Close();
            self->ReadBody();
        });
        return;
    }
    ReadBody();
}

// Gives the screen a request with everything but the body and the remote address. An empty result
// means "go on", which is also the answer when no screen is configured.
std::optional<HttpResponse> Session::Screen() {
    if (!_server.options.screen) return std::nullopt;
    const auto& header = _parser->get();
    HttpRequest head;
    head.method = std::string(header.method_string());
    for (char& c : head.method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    head.rawTarget = std::string(header.target());
    auto target = ParseTarget(head.rawTarget);
    if (!target) return std::nullopt; // answered once the body is read, as any unreadable target
    head.path = std::move(target->path);
    head.query = std::move(target->query);
    for (const auto& field : header) {
        std::string name(field.name_string());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        head.headers.emplace(std::move(name), std::string(field.value()));
    }
    return _server.options.screen(head);
}

// Claims the bytes in the server-wide counter, or changes nothing and returns false. The exchange
// loop is needed because other threads may release their shares meanwhile; a failed attempt
// reloads current and the check is made again.
bool Session::ReserveBody(std::uint64_t bytes) {
    const std::size_t limit = _server.options.maxBodyBytesInFlight;
    std::size_t current = _server.bodyBytesInFlight.load();
    do {
        // Testing bytes first keeps the subtraction from wrapping, and avoiding a sum rules out
        // overflow. With a limit of 100 and 70 in use, 30 more is accepted (70 is not above 70)
        // and 40 is refused (70 is above 60).
        if (bytes > limit || current > limit - bytes) return false;
    } while (!_server.bodyBytesInFlight.compare_exchange_weak(current, current + bytes));
    _reservedBody = bytes;
    return true;
}

void Session::ReadBody() {
    // A request without a body is complete after its header, so it goes on without another read.
    if (_parser->is_done()) return OnBody({});
    // One deadline for the whole body: it is not renewed as pieces arrive, so a slow upload must
    // finish within it.
    _stream.expires_after(std::chrono::seconds(_server.options.idleTimeoutSeconds));
    http::async_read(_stream, _buffer, *_parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->OnBody(ec);
    });
}

void Session::OnBody(beast::error_code ec) {
    if (ec == http::error::body_limit) return RejectAndClose(413, "Request body too large");
    // A malformed body (a bad chunk size, say) gets its reply; a client that
    // went away or stalled does not.
    if (ec && ec.category() == http::make_error_code(http::error::bad_chunk).category() &&
        ec != http::error::partial_message)
        return RejectAndClose(400, "Bad request: " + ec.message());
    if (ec) return Close();
    ++_requests;
    auto message = _parser->release();
    _request = HttpRequest();
    _request.method = std::string(message.method_string());
    for (char& c : _request.method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    _request.rawTarget = std::string(message.target());
    if (_requests == 1) {
        beast::error_code peerError;
        auto peer = _stream.socket().remote_endpoint(peerError);
        if (!peerError) _peer = peer.address().to_string();
    }
    _request.remoteAddress = _peer;
    bool readableHeaders = true;
    for (const auto& field : message) {
        if (!IsValidUtf8(std::string_view(field.value().data(), field.value().size()))) readableHeaders = false;
        std::string name(field.name_string());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        _request.headers.emplace(std::move(name), std::string(field.value()));
    }
    _request.body = std::move(message.body());
    _keepAlive = message.keep_alive();
    auto target = ParseTarget(_request.rawTarget);
    if (!target) {
        _request.path = "(unreadable target)";
        HttpResponse error = ErrorReply(400, "Invalid path: the target is not a valid URL path");
        _server.LogErrorReply(_request, error);
        return Respond(std::move(error), _keepAlive);
    }
    _request.path = std::move(target->path);
    _request.query = std::move(target->query);
    if (!readableHeaders) return Respond(ErrorReply(400, "Bad request: a header value is not UTF-8"), _keepAlive);
    Dispatch();
}

void Session::Dispatch() {
    // The handler may take as long as it needs; Respond sets a new deadline for the write.
    _stream.expires_never();
    // The session keeps what it logs of the request; the handler gets the rest.
    HttpRequest request;
    request.method = _request.method;
    request.path = _request.path;
    std::swap(request.rawTarget, _request.rawTarget);
    std::swap(request.query, _request.query);
    std::swap(request.headers, _request.headers);
    std::swap(request.body, _request.body);
    try {
        // The exchange holds the session, which has no pending operation of its own while the
        // handler works. If the handler throws, the catch blocks only log: dropping the exchange
        // is what sends the 500.
        _server.handler(std::move(request), std::make_shared<ExchangeImpl>(shared_from_this(), _keepAlive));
    } catch (const std::exception& e) {
        _server.Log(_request.method + " " + LoggablePath(_request.path) + ": the handler failed: " + e.what());
    } catch (...) {
        _server.Log(_request.method + " " + LoggablePath(_request.path) + ": the handler failed");
    }
}

void Session::Respond(HttpResponse response, bool keepAlive) {
    if (_streaming) return;
    ReleaseBody();
    if (response.status >= 400) _server.LogErrorReply(_request, response);
    const bool keep = keepAlive && !_server.stopping;
    Send(ReplyBytes(response, keep), keep ? AfterSend::ReadOn : AfterSend::Close);
    // The next request is read while this reply is on its way: a client that
    // sends it before taking the reply gets its replies in order all the same.
    // A pipelined request already in the buffer is parsed and answered inside
    // this call, and the next inside that one: past a few levels the reading
    // goes on from a handler of its own, so a long pipeline cannot run the
    // stack out.
    if (!keep) return;
    if (_readNesting >= kReadNestingLimit)
        return net::post(_server.ioc, [self = shared_from_this()] { self->ReadHeader(); });
    ++_readNesting;
    ReadHeader();
    --_readNesting;
}

void Session::RejectAndClose(HttpResponse response) {
    ReleaseBody();
    if (_parser) {
        const auto& header = _parser->get();
        _request.method = std::string(header.method_string());
        auto target = ParseTarget(std::string(header.target()));
        _request.path = target ? target->path : std::string("(unreadable target)");
    }
    _server.LogErrorReply(_request, response);
    Send(ReplyBytes(response, false), AfterSend::DrainAndClose);
}

void Session::Send(std::string bytes, AfterSend after) {
    {
        std::lock_guard lock(_sendMutex);
        if (_socketGone) return;
        _outbox.push_back({std::move(bytes), 0, after});
        if (_sending) return;
        _sending = true;
    }
    _server.QueueSend(shared_from_this());
}

void Session::SendOutbox() {
    std::unique_lock lock(_sendMutex);
    while (!_outbox.empty() && !_socketGone) {
        Outgoing& front = _outbox.front();
        if (front.sent < front.bytes.size()) {
            const ssize_t n = ::send(_fd, front.bytes.data() + front.sent, front.bytes.size() - front.sent,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                front.sent += static_cast<std::size_t>(n);
                continue;
            }
            const int error = n < 0 ? errno : EPIPE;
            if (error == EINTR) continue;
            lock.unlock();
            if (error == EAGAIN || error == EWOULDBLOCK)
                return net::post(_server.ioc, [self = shared_from_this()] { self->WriteRest(); });
            return net::post(_server.ioc, [self = shared_from_this()] { self->Close(); });
        }
        const AfterSend after = front.after;
        _outbox.pop_front();
        if (after != AfterSend::ReadOn) {
            _outbox.clear();
            _sending = false;
            lock.unlock();
            return net::post(_server.ioc, [self = shared_from_this(), after] { self->Finish(after); });
        }
    }
    _sending = false;
}

// The client takes the reply more slowly than it comes: the rest waits for
// room in an asio write, with the idle timeout, then the outbox goes on.
void Session::WriteRest() {
    std::unique_lock lock(_sendMutex);
    if (_socketGone || _outbox.empty()) return;
    Outgoing& front = _outbox.front();
    auto rest = net::buffer(front.bytes.data() + front.sent, front.bytes.size() - front.sent);
    _writingRest = true;
    lock.unlock();
    _stream.expires_after(std::chrono::seconds(_server.options.idleTimeoutSeconds));
    net::async_write(_stream, rest, [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        {
            std::lock_guard lock(self->_sendMutex);
            self->_writingRest = false;
            if (!ec && !self->_outbox.empty()) self->_outbox.front().sent += n;
        }
        if (ec) return self->Close();
        self->SendOutbox();
    });
}

void Session::Finish(AfterSend after) {
    beast::error_code ignored;
    _stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    if (after == AfterSend::DrainAndClose) return Drain();
    Close();
}

// Before the socket moves to a stream writer: what the outbox still holds
// goes first, here (a client that asked for the stream before taking an
// earlier reply). False when it cannot be sent within a short while (this
// blocks the network thread); the socket is then closed.
bool Session::HandOverSocket() {
    constexpr auto kHandOverLimit = std::chrono::seconds(2);
    const auto deadline = std::chrono::steady_clock::now() + kHandOverLimit;
    std::lock_guard lock(_sendMutex);
    bool sent = !_writingRest;
    while (sent && !_outbox.empty() && !_socketGone) {
        Outgoing& front = _outbox.front();
        if (front.sent == front.bytes.size()) {
            _outbox.pop_front();
            continue;
        }
        const ssize_t n = ::send(_fd, front.bytes.data() + front.sent, front.bytes.size() - front.sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) front.sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd room{_fd, POLLOUT, 0};
            sent = left.count() > 0 && ::poll(&room, 1, static_cast<int>(left.count())) > 0;
        } else {
            sent = false;
        }
    }
    _outbox.clear();
    _sending = false;
    _socketGone = true;
    return sent;
}

// Reads and discards what the client still sends (so closing does not reset
// the connection before it read the reply), into a small fixed buffer.
void Session::Drain() {
    // Renewed for each read, so a client that falls silent is dropped after five seconds, while
    // one that keeps sending is stopped by the total in kDrainLimit.
    _stream.expires_after(std::chrono::seconds(5));
    _stream.async_read_some(net::buffer(_scratch), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->_drained += n;
        if (ec || self->_drained > kDrainLimit) return self->Close();
        self->Drain();
    });
}

std::shared_ptr<database::StreamSink> Session::StartStream(std::function<void(database::StreamSink*)> onGone) {
    _streaming = true;
    ReleaseBody();
    if (!HandOverSocket()) {
        beast::error_code ignored;
        _stream.socket().close(ignored); // the writer finds it closed and reports the client gone
    }
    StreamWriter& writer = _server.NextWriter();
    beast::error_code ec;
    auto endpoint = _stream.socket().local_endpoint(ec);
    auto fd = ec ? -1 : _stream.socket().release(ec);
    tcp::socket socket(writer.ioc);
    if (!ec && fd >= 0) socket.assign(endpoint.protocol(), fd, ec);
    auto connection = std::make_shared<StreamConnection>(writer, std::move(socket), _server, _request.path);
    auto sink = std::make_shared<StreamSinkImpl>(connection, writer.ioc);
    // A weak handle: a sink the database already let go is not looked up again.
    connection->OnGone([weak = std::weak_ptr<database::StreamSink>(sink), onGone = std::move(onGone)] {
        if (auto alive = weak.lock()) onGone(alive.get());
    });
    net::post(writer.ioc, [connection] { connection->Start(); });
    return sink;
}

std::shared_ptr<database::SocketPeer> Session::StartSocket(const HttpRequest& upgrade,
                                                          std::function<void(std::string)> onMessage,
                                                          std::function<void()> onGone) {
    _streaming = true;
    ReleaseBody();
    if (!HandOverSocket()) {
        beast::error_code ignored;
        _stream.socket().close(ignored);
    }
    StreamWriter& writer = _server.NextWriter();
    beast::error_code ec;
    auto endpoint = _stream.socket().local_endpoint(ec);
    auto fd = ec ? -1 : _stream.socket().release(ec);
    tcp::socket socket(writer.ioc);
    if (!ec && fd >= 0) socket.assign(endpoint.protocol(), fd, ec);
    SocketLimits limits;
    limits.maxMessageBytes = _server.options.maxBodyBytes;
    limits.backlogBytes = _server.options.streamBacklogBytes;
    SocketHandlers handlers{std::move(onMessage), std::move(onGone), _server.options.log};
    return StartSocketConnection(writer, _server.ioc, std::move(socket), upgrade, limits, std::move(handlers));
}

void HttpServer::Impl::QueueSend(std::shared_ptr<Session> session) {
    toSend.push_back(std::move(session));
    if (sendPosted) return;
    sendPosted = true;
    net::post(ioc, [this] { SendQueued(); });
}

// At the end of a turn (after the handlers that were ready when the first
// reply was queued): a few replies go out from here, more are split evenly
// over the sender threads.
void HttpServer::Impl::SendQueued() {
    sendPosted = false;
    std::vector<std::shared_ptr<Session>> sessions;
    sessions.swap(toSend);
    if (sessions.size() <= kRepliesSentHere || !senders) {
        for (auto& session : sessions) session->SendOutbox();
        return;
    }
    const std::size_t lanes = std::min<std::size_t>(static_cast<std::size_t>(senders->Size()), sessions.size());
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        std::vector<std::shared_ptr<Session>> share;
        for (std::size_t i = lane; i < sessions.size(); i += lanes) share.push_back(std::move(sessions[i]));
        senders->Post(static_cast<int>(lane), [share = std::move(share)] {
            for (const auto& session : share) session->SendOutbox();
        });
    }
}

void HttpServer::Impl::Accept() {
    acceptor.async_accept(ioc, [this](beast::error_code ec, tcp::socket socket) {
        if (stopping) return;
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            auto session = std::make_shared<Session>(*this, std::move(socket));
            // Sweeps out ended sessions on each accept, so the set does not grow with the number
            // of connections ever served.
            for (auto it = sessions.begin(); it != sessions.end();) {
                if (it->expired()) it = sessions.erase(it);
                else ++it;
            }
            sessions.insert(session);
            // A connection aborted while still queued says nothing about the listener, so
            // accepting goes on at once. Other failures return through PauseAccepting, which
            // starts the next accept itself; accepting here as well would leave two running.
            session->Start();
        } else if (ec != net::error::connection_aborted) {
            return PauseAccepting(ec);
        }
        Accept();
    });
}

// Out of descriptors (or another failure of accept itself): the connection
// stays queued, and accepting again at once would fail again at once. Waits a
// little, reporting once per interval how often it happened.
void HttpServer::Impl::PauseAccepting(const beast::error_code& ec) {
    ++acceptFailures;
    const auto now = std::chrono::steady_clock::now();
    // The first failure is reported at once. If accepting keeps failing with 100 ms pauses, the
    // next report comes after 10 seconds and covers about 100 failures.
    if (lastAcceptReport == std::chrono::steady_clock::time_point() || now - lastAcceptReport >= kAcceptReportInterval) {
        const bool descriptors = ec == net::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system;
        Log(std::string("accept: ") + (descriptors ? "out of file descriptors" : ec.message()) +
            "; new connections wait (" + std::to_string(acceptFailures) + " times since the last report)");
        lastAcceptReport = now;
        acceptFailures = 0;
    }
    acceptPause.expires_after(kAcceptPause);
    acceptPause.async_wait([this](beast::error_code waited) {
        if (waited || stopping) return;
        Accept();
    });
}

void HttpServer::Impl::Tick() {
    ticker.expires_after(std::chrono::seconds(1));
    ticker.async_wait([this](beast::error_code ec) {
        if (ec || stopping) return;
        refusals->Tick();
        for (auto& fn : everySecond) fn();
        Tick();
    });
}

HttpServer::HttpServer(ServerOptions options, RequestHandler handler) : _impl(std::make_unique<Impl>()) {
    RaiseFileLimit();
    _impl->options = std::move(options);
    _impl->handler = std::move(handler);
    _impl->refusals = std::make_unique<BurstLog>(_impl->options.log, "requests answered 503");
    for (int i = 0; i < std::max(1, _impl->options.streamThreads); ++i)
        _impl->writers.push_back(std::make_unique<StreamWriter>());
    if (_impl->options.replyThreads > 0) _impl->senders = std::make_unique<ReplySenders>(_impl->options.replyThreads);
    beast::error_code ec;
    auto address = net::ip::make_address(_impl->options.address, ec);
    if (ec) throw std::runtime_error("listen address " + _impl->options.address + ": " + ec.message());
    tcp::endpoint endpoint(address, _impl->options.port);
    auto& acceptor = _impl->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + _impl->options.address + ":" +
                                 std::to_string(_impl->options.port) + ": " + ec.message());
}

HttpServer::~HttpServer() = default;

// Asks the socket rather than the options, so with port 0 it gives the port the system chose.
std::uint16_t HttpServer::Port() const {
    return _impl->acceptor.local_endpoint().port();
}

const std::string& HttpServer::Address() const {
    return _impl->options.address;
}

void HttpServer::Run() {
    for (auto& writer : _impl->writers) {
        writer->work.emplace(net::make_work_guard(writer->ioc));
        writer->thread = std::thread([w = writer.get(), impl = _impl.get()] {
            NameThisThread("stream writer");
            RunLoop(w->ioc, impl->options.log, "event stream writer");
        });
    }
    _impl->Accept();
    _impl->Tick();
    RunLoop(_impl->ioc, _impl->options.log, "network thread");
    for (auto& writer : _impl->writers) {
        net::post(writer->ioc, [w = writer.get()] {
            auto connections = w->connections;
            for (auto& weak : connections)
                if (auto c = weak.lock()) c->End();
            w->work.reset();
            w->ioc.stop();
        });
        writer->thread.join();
    }
    _impl->senders.reset(); // after the jobs it holds; what they post back is never run
}

// Only posts the work and returns, so it can be called from another thread; the shutdown itself
// runs on the network thread, where sessions and timers are used. Setting the flag first makes
// handlers that still run give up instead of starting new waits.
void HttpServer::Stop() {
    net::post(_impl->ioc, [impl = _impl.get()] {
        impl->stopping = true;
        beast::error_code ec;
        impl->acceptor.close(ec);
        impl->ticker.cancel();
        impl->acceptPause.cancel();
        for (auto& weak : impl->sessions)
            if (auto session = weak.lock()) session->Close();
        impl->sessions.clear();
        impl->ioc.stop();
    });
}

// The way for other threads to run something on the network thread; it returns before fn has run.
void HttpServer::Post(std::function<void()> fn) {
    net::post(_impl->ioc, std::move(fn));
}

// The list has no lock and Tick iterates over it, so callbacks should be registered before Run
// starts.
void HttpServer::EverySecond(std::function<void()> fn) {
    _impl->everySecond.push_back(std::move(fn));
}

} // namespace backend::server
