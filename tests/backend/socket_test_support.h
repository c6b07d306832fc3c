#pragma once
// A blocking client of the database's socket protocol over a real WebSocket
// (Boost.Beast), with read timeouts: requests by number, replies and data
// messages as JSON.

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace backend::sockettest {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using nlohmann::json;

class SocketClient {
public:
    explicit SocketClient(std::uint16_t port, const std::string& target = "/.ws?v=5&ns=demo") : _ws(_ioc) {
        net::ip::tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
        _ws.next_layer().connect(endpoint);
        timeval timeout{5, 0};
        ::setsockopt(_ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        _ws.handshake("127.0.0.1:" + std::to_string(port), target);
        _ws.text(true);
        hello = Next().value_or(json());
    }

    json hello; // the server's greeting

    void SendText(const std::string& text) { _ws.write(net::buffer(text)); }
    int Ask(const std::string& action, json body) {
        const int r = ++_next;
        SendText(json{{"t", "d"}, {"d", {{"r", r}, {"a", action}, {"b", std::move(body)}}}}.dump());
        return r;
    }
    // The reply to request r ({"s", "d"}); the data messages read meanwhile are kept.
    json ReplyTo(int r) {
        for (;;) {
            auto message = Next();
            if (!message) return json();
            if ((*message)["t"] == "d" && (*message)["d"].contains("r") && (*message)["d"]["r"] == r)
                return (*message)["d"]["b"];
            if ((*message)["t"] == "d" && (*message)["d"].contains("a")) data.push_back((*message)["d"]);
        }
    }
    json Call(const std::string& action, json body) { return ReplyTo(Ask(action, std::move(body))); }
    // The next data message ({"a", "b"}), from those kept first.
    std::optional<json> NextData() {
        if (!data.empty()) {
            json first = data.front();
            data.erase(data.begin());
            return first;
        }
        for (;;) {
            auto message = Next();
            if (!message) return std::nullopt;
            if ((*message)["t"] == "d" && (*message)["d"].contains("a")) return (*message)["d"];
        }
    }
    // The next message; nothing on timeout or when the server closed.
    std::optional<json> Next() {
        beast::flat_buffer buffer;
        beast::error_code ec;
        _ws.read(buffer, ec);
        if (ec) return std::nullopt;
        return json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
    }
    // Drops the connection without a closing handshake.
    void Cut() {
        beast::error_code ec;
        _ws.next_layer().shutdown(net::ip::tcp::socket::shutdown_both, ec);
        _ws.next_layer().close(ec);
    }

    std::vector<json> data; // data messages read while waiting for a reply

private:
    net::io_context _ioc;
    websocket::stream<net::ip::tcp::socket> _ws;
    int _next = 0;
};

} // namespace backend::sockettest
