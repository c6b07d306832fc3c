#pragma once
// Test helpers for the server and database tests: a blocking HTTP client over
// real sockets, an event-stream reader, a running backend on an ephemeral
// port with rules of the test's choosing.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/Backend.h"
#include "backend/common/Clock.h"
#include "tests/support/TempDir.h"

namespace backend::coretest {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;

using testsupport::TempDir;

struct Reply {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers;
    // Parses without exceptions: a body that is not JSON gives a discarded value, so a comparison
    // in a test fails instead of throwing.
    json Json() const { return json::parse(body, nullptr, false); }
    // Returns the text of a string "error" field. A body that is not an object, has no such field
    // or holds an object there gives "".
    std::string Error() const {
        auto j = Json();
        return j.is_object() && j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : "";
    }
};

// One keep-alive connection; each call sends one request and reads its reply.
class HttpClient {
public:
    // Connects at once, so the backend must already be listening; a failed connect throws.
    explicit HttpClient(std::uint16_t port) : _port(port), _stream(_ioc) { Connect(); }

    Reply Send(const std::string& method, const std::string& target, const std::string& body = "",
               const std::map<std::string, std::string>& headers = {}) {
        http::request<http::string_body> request(http::string_to_verb(method), target, 11);
        request.set(http::field::host, "127.0.0.1");
        // Applied after the host field, so a caller can replace it. set overwrites an earlier
        // value of the same name.
        for (const auto& [name, value] : headers) request.set(name, value);
        request.body() = body;
        // Must follow the body, because it derives the Content-Length from it.
        request.prepare_payload();
        request.keep_alive(true);
        _stream.expires_after(std::chrono::seconds(30));
        http::write(_stream, request);
        return Read();
    }
    Reply Get(const std::string& target) { return Send("GET", target); }
    Reply Put(const std::string& target, const std::string& body) { return Send("PUT", target, body); }

    beast::tcp_stream& Stream() { return _stream; }
    // Reads one reply. Being public, it can also be used after a test has written to Stream()
    // itself.
    Reply Read() {
        http::response_parser<http::string_body> parser;
        // Raises the parser's default body limit to 1 GiB (1 << 30 bytes), so a large database
        // reply is not rejected.
        parser.body_limit(1u << 30);
        // The buffer is a member because a read may take in bytes beyond this reply; a local one
        // would lose them before the next call.
        http::read(_stream, _buffer, parser);
        auto& message = parser.get();
        Reply reply;
        reply.status = static_cast<int>(message.result_int());
        reply.body = message.body();
        // Names are kept as the server spelled them and lookups are case-sensitive. If a field is
        // repeated, the last value stays.
        for (const auto& field : message) reply.headers[std::string(field.name_string())] = std::string(field.value());
        return reply;
    }

private:
    void Connect() {
        net::ip::tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), _port);
        _stream.connect(endpoint);
    }
    std::uint16_t _port;
    // Declared before the stream, which is constructed on it and must be destroyed first.
    net::io_context _ioc;
    beast::tcp_stream _stream;
    beast::flat_buffer _buffer;
};

struct Event {
    std::string name;
    json data;
    std::string id; // the frame's "id:" line; empty when it has none
};

// An event stream over a plain socket (poll gives the read timeouts): the
// request, the header, then one event per Next.
class EventStream {
public:
    EventStream(std::uint16_t port, const std::string& target, const std::map<std::string, std::string>& headers = {}) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n";
        for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
        request += "\r\n";
        if (::send(_fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) return;
        if (!ReadUntil("\r\n\r\n", std::chrono::seconds(10))) return;
        std::size_t end = _buffer.find("\r\n\r\n") + 4;
        _header = _buffer.substr(0, end);
        _buffer.erase(0, end);
        if (_header.size() > 12) _status = std::atoi(_header.substr(9, 3).c_str());
    }
    ~EventStream() {
        if (_fd >= 0) ::close(_fd);
    }
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    int Status() const { return _status; }
    const std::string& Header() const { return _header; }
    // Everything up to the end of the connection (a refused stream's reply body).
    std::string Rest(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        while (Fill(timeout)) {
        }
        return _buffer;
    }
    // True when the server ended the stream.
    bool Ended(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        while (Fill(timeout)) {
        }
        return _closed;
    }
    // The next event; nothing on timeout or end of stream.
    std::optional<Event> Next(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        if (!ReadUntil("\n\n", timeout)) return std::nullopt;
        std::size_t n = _buffer.find("\n\n") + 2;
        std::string frame = _buffer.substr(0, n);
        _buffer.erase(0, n);
        Event event;
        std::size_t eventAt = frame.find("event: ");
        std::size_t dataAt = frame.find("\ndata: ");
        if (eventAt == std::string::npos || dataAt == std::string::npos) return std::nullopt;
        event.name = frame.substr(eventAt + 7, dataAt - eventAt - 7);
        if (frame.rfind("id: ", 0) == 0) event.id = frame.substr(4, frame.find('\n') - 4);
        event.data = json::parse(frame.substr(dataAt + 7), nullptr, false);
        return event;
    }
    // The next event other than keep-alive, within the timeout (however many
    // keep-alives come meanwhile).
    std::optional<Event> NextData(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            auto event = Next(left);
            if (!event || event->name != "keep-alive") return event;
        }
    }

private:
    // Appends at most one chunk. False means timeout, poll error or end of connection; _closed
    // tells the last of these from the others.
    bool Fill(std::chrono::milliseconds timeout) {
        if (_fd < 0 || _closed) return false;
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
        char chunk[4096];
        ssize_t n = ::recv(_fd, chunk, sizeof chunk, 0);
        // recv gives 0 on an orderly close and -1 on an error such as a reset; both count as the
        // end of the stream.
        if (n <= 0) {
            _closed = true;
            return false;
        }
        _buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    bool ReadUntil(const char* marker, std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        // The buffer is searched before the socket is read, and again after each chunk, so a
        // marker split across two chunks is still found.
        while (_buffer.find(marker) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !Fill(left)) return false;
        }
        return true;
    }

    int _fd = -1;
    // Once set it stays set, and Fill then returns at once without polling.
    bool _closed = false;
    std::string _buffer;
    std::string _header;
    int _status = 0;
};

// Rules of the tests: an open area, per-user nodes, a node whose readability
// follows its data, indexes for the queries.
inline const char* kTestRules = R"RULES({
  "rules": {
    "open": {
      ".read": true, ".write": true,
      "items": { ".indexOn": ["score", "data/sender", ".value"] }
    },
    "users": {
      "$uid": { ".read": "auth != null && auth.uid == $uid", ".write": "auth != null && auth.uid == $uid" }
    },
    "guarded": {
      "$id": { ".read": "data.child('visible').val() == true", ".write": true }
    },
    "carts": {
      ".read": true,
      "$id": { ".write": "newData.child('UserId').val() == 'u' && (!data.exists() || data.child('UserId').val() == 'u')" }
    }
  }
})RULES";

// The temporary ofstream is destroyed at the end of its statement, which flushes and closes the
// file before the path is handed out. The name is fixed, so a second call for the same directory
// replaces the rules.
inline std::filesystem::path WriteRules(const std::filesystem::path& dir, const std::string& text = kTestRules) {
    auto file = dir / "test.rules.json";
    std::ofstream(file) << text;
    return file;
}

// A backend on an ephemeral port, on a data directory that outlives it (so a
// test can restart it); on the system clock unless given one.
class RunningBackend {
public:
    RunningBackend(const std::filesystem::path& dataDir, const std::filesystem::path& rulesFile,
                   json settings = json::object(), std::shared_ptr<const Clock> clock = nullptr,
                   std::function<void(const std::string&)> log = nullptr) {
        BackendOptions options;
        options.dataDir = dataDir;
        options.rulesFile = rulesFile;
        options.settings = std::move(settings);
        options.clock = std::move(clock);
        options.seedDemoShop = false;
        options.log = log ? std::move(log) : [](const std::string&) {};
        _backend = std::make_unique<Backend>(options);
        _backend->Start();
    }
    std::uint16_t Port() const { return _backend->Port(); }
    void Stop() { _backend->Stop(); }

private:
    std::unique_ptr<Backend> _backend;
};

// Signs up a new user through the accounts endpoint; returns {uid, idToken}.
inline std::pair<std::string, std::string> SignUp(HttpClient& client, const std::string& email) {
    auto reply = client.Send("POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=local-api-key",
                             json{{"email", email}, {"password", "secret123"}, {"returnSecureToken", true}}.dump(),
                             {{"content-type", "application/json"}});
    auto body = reply.Json();
    EXPECT_EQ(reply.status, 200) << reply.body;
    return {body.value("localId", ""), body.value("idToken", "")};
}

// Percent-encodes text for a URL, leaving letters, digits and - _ . ~ as they are. A double quote
// is 0x22, so its two halves 2 and 2 give "%22"; a slash, 0x2F, gives "%2F".
inline std::string Encode(const std::string& text) {
    std::string out;
    static const char* hex = "0123456789ABCDEF";
    // Unsigned, because a negative char would be out of range for isalnum and as an index into
    // hex. UTF-8 text is encoded byte by byte, so é (C3 A9) becomes "%C3%A9".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace backend::coretest
