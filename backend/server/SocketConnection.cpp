/*
 * Runs one WebSocket on a writer thread and passes its messages to the network thread.
 * StartSocketConnection posts Start, and SocketPeerImpl posts Queue and Finish to the same
 * io_context, so the connection's state is touched on one thread and needs no lock. Write sends
 * one message at a time until the queue is empty. Reading pauses when too many bytes wait
 * unhandled and resumes through Handled, which the network thread posts back. Failures and a
 * finished close lead to End.
 */
#include "backend/server/SocketConnection.h"

#include <deque>

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace backend::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

constexpr std::size_t kKeptReadBuffer = 64 * 1024; // a larger buffer is given back after its message

class SocketConnection final : public WriterConnection, public std::enable_shared_from_this<SocketConnection> {
public:
    SocketConnection(StreamWriter& writer, net::io_context& network, tcp::socket socket, const HttpRequest& upgrade,
                     SocketLimits limits, SocketHandlers handlers)
        : _writer(writer), _network(network), _ws(std::move(socket)), _limits(limits), _handlers(std::move(handlers)) {
        // The upgrade request has already been read from the socket, so it is rebuilt here for
        // async_accept to answer instead of reading one.
        _upgrade.method(http::verb::get);
        _upgrade.target(upgrade.rawTarget);
        _upgrade.version(11);
        for (const auto& [name, value] : upgrade.headers) _upgrade.set(name, value);
    }

    // Writer thread from here on.
    void Start() {
        // Done here and not in the constructor, where weak_from_this would still be empty.
        _writer.connections.insert(weak_from_this());
        _ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        _ws.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::server, "dunmarel-backend"); }));
        _ws.read_message_max(_limits.maxMessageBytes);
        _ws.auto_fragment(false);
        _ws.text(true);
        _ws.async_accept(_upgrade, [self = shared_from_this()](beast::error_code ec) {
            self->_upgrade = {};
            if (ec) {
                self->Log("database socket: the upgrade failed: " + ec.message());
                return self->End();
            }
            // Messages queued during the handshake have waited for this flag. Write now sends
            // them, or starts the close if Finish came first and nothing is queued.
            self->_open = true;
            self->Read();
            self->Write();
        });
    }
    void Queue(std::shared_ptr<const std::string> message) {
        if (_ended || _closing) return;
        _queuedBytes += message->size();
        _queue.push_back(std::move(message));
        // The count includes the message being written, as its bytes come off only on completion.
        // With a 16 MiB limit, 10 MiB in flight and a new 7 MiB message end the connection.
        if (_queuedBytes > _limits.backlogBytes) {
            Log("database socket: the client reads too slowly; closing it");
            return End();
        }
        if (_open && !_writing) Write();
    }
    // Refuses new messages but lets the queued ones go out; Write closes the socket once the queue
    // is empty.
    void Finish() {
        if (_ended) return;
        _closing = true;
        if (_open && !_writing) Write();
    }
    // Operations still pending fail once the socket is closed and call this again, hence the
    // guard. _inFlight is left alone because a pending write may still use its bytes. The
    // connection erases itself from writer.connections, so a loop that ends them all must not keep
    // an iterator to this entry.
    void End() override {
        if (_ended) return;
        _ended = true;
        _queue.clear();
        beast::error_code ec;
        auto& socket = beast::get_lowest_layer(_ws);
        socket.shutdown(tcp::socket::shutdown_both, ec);
        socket.close(ec);
        _writer.connections.erase(weak_from_this());
        // After every message already handed over: the network thread runs them in order.
        if (_handlers.onGone) net::post(_network, std::move(_handlers.onGone));
    }

private:
    void Log(std::string line) {
        if (_handlers.log) net::post(_network, [log = _handlers.log, line = std::move(line)] { log(line); });
    }
    void Write() {
        if (_ended) return;
        if (_queue.empty()) {
            if (_closing) {
                // Stays set, so that a second Finish cannot start another close.
                _writing = true;
                _ws.async_close(websocket::close_code::normal,
                                [self = shared_from_this()](beast::error_code) { self->End(); });
            }
            return;
        }
        // Beast allows one write at a time on a stream; _writing keeps Queue and Finish from
        // starting a second.
        _writing = true;
        _inFlight = std::move(_queue.front());
        _queue.pop_front();
        _ws.async_write(net::buffer(*_inFlight), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->_writing = false;
            // The minimum keeps the unsigned count from wrapping below zero.
            self->_queuedBytes -= std::min(self->_queuedBytes, self->_inFlight->size());
            self->_inFlight.reset();
            if (ec) return self->End();
            self->Write();
        });
    }
    void Read() {
        if (_ended) return;
        _ws.async_read(_buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                if (ec == websocket::error::message_too_big)
                    self->Log("database socket: a message passed the size limit; closing the connection");
                return self->End();
            }
            self->OnMessage();
        });
    }
    void OnMessage() {
        std::string text = beast::buffers_to_string(_buffer.data());
        _buffer.consume(_buffer.size());
        if (_buffer.capacity() > kKeptReadBuffer) _buffer.shrink_to_fit();
        const std::size_t size = text.size();
        _handedOver += size;
        net::post(_network, [self = shared_from_this(), text = std::move(text), size]() mutable {
            if (self->_handlers.onMessage) self->_handlers.onMessage(std::move(text));
            // Goes back to the writer thread, which owns _handedOver and _paused.
            net::post(self->_ws.get_executor(), [self, size] { self->Handled(size); });
        });
        // Checked after the handover, so one message may pass the limit by itself. At 1 MiB, two
        // unhandled messages of 600 KiB pause reading, and handling one of them resumes it.
        if (_handedOver < _limits.inFlightBytes) Read();
        else _paused = true;
    }
    void Handled(std::size_t size) {
        _handedOver -= std::min(_handedOver, size);
        if (_paused && _handedOver < _limits.inFlightBytes) {
            _paused = false;
            Read();
        }
    }

    StreamWriter& _writer;
    net::io_context& _network;
    websocket::stream<tcp::socket> _ws;
    http::request<http::empty_body> _upgrade;
    SocketLimits _limits;
    SocketHandlers _handlers;
    bool _open = false;
    bool _writing = false;
    bool _closing = false;
    bool _ended = false;
    std::deque<std::shared_ptr<const std::string>> _queue;
    std::shared_ptr<const std::string> _inFlight;
    std::size_t _queuedBytes = 0;
    beast::flat_buffer _buffer;
    std::size_t _handedOver = 0;
    bool _paused = false;
};

// The database's handle: hands messages to the writer thread.
class SocketPeerImpl final : public database::SocketPeer {
public:
    // Holding the connection keeps it valid after End, when Queue and Finish simply return.
    SocketPeerImpl(std::shared_ptr<SocketConnection> connection, net::io_context& writer)
        : _connection(std::move(connection)), _writer(writer) {}
    void Send(std::shared_ptr<const std::string> message) override {
        net::post(_writer, [c = _connection, message = std::move(message)]() mutable { c->Queue(std::move(message)); });
    }
    void Close() override {
        net::post(_writer, [c = _connection] { c->Finish(); });
    }

private:
    std::shared_ptr<SocketConnection> _connection;
    net::io_context& _writer;
};

} // namespace

std::shared_ptr<database::SocketPeer> StartSocketConnection(StreamWriter& writer, net::io_context& network,
                                                            tcp::socket socket, const HttpRequest& upgrade,
                                                            SocketLimits limits, SocketHandlers handlers) {
    auto connection = std::make_shared<SocketConnection>(writer, network, std::move(socket), upgrade, limits,
                                                         std::move(handlers));
    // Posted before the handle exists, so Start is queued ahead of whatever Send or Close posts.
    net::post(writer.ioc, [connection] { connection->Start(); });
    return std::make_shared<SocketPeerImpl>(connection, writer.ioc);
}

} // namespace backend::server
