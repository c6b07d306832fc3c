#include "platform/oauth/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "engine/log/Debug.h"

namespace platform::oauth {
namespace {

constexpr std::size_t kMaxRequestBytes = 16 * 1024;

std::string Decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void SendAll(int socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // the browser went away; nothing to tell it
        sent += static_cast<std::size_t>(n);
    }
}

void Answer(int socket, int status, const std::string& html) {
    const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
    // The answer is read on one connection; a reply of known length lets the browser show it at once.
    SendAll(socket, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                        "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
                        "Content-Length: " +
                        std::to_string(html.size()) + "\r\n\r\n" + html);
}

} // namespace

std::map<std::string, std::string> DecodeQuery(const std::string& query) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start < query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos) out[Decode(pair)] = "";
        else out[Decode(pair.substr(0, equals))] = Decode(pair.substr(equals + 1));
    }
    return out;
}

std::unique_ptr<LoopbackRedirect> LoopbackRedirect::Open(std::string path, Handler handler, engine::Status& status) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        status = engine::Status::Error(engine::StatusCode::IoFailure, std::string("cannot open a socket: ") + std::strerror(errno));
        return nullptr;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        status = engine::Status::Error(engine::StatusCode::IoFailure,
                                       std::string("cannot listen on the loopback address: ") + std::strerror(errno));
        ::close(listener);
        return nullptr;
    }
    status = engine::Status::Success();
    return std::unique_ptr<LoopbackRedirect>(new LoopbackRedirect(listener, ntohs(address.sin_port), std::move(path), std::move(handler)));
}

LoopbackRedirect::LoopbackRedirect(int listener, std::uint16_t port, std::string path, Handler handler)
    : _listener(listener), _port(port), _path(std::move(path)), _handler(std::move(handler)) {}

LoopbackRedirect::~LoopbackRedirect() { Close(); }

void LoopbackRedirect::Close() {
    for (auto& connection : _connections) ::close(connection.Socket);
    _connections.clear();
    if (_listener >= 0) ::close(_listener);
    _listener = -1;
}

std::string LoopbackRedirect::RedirectUri() const { return "http://127.0.0.1:" + std::to_string(_port) + _path; }

void LoopbackRedirect::Poll() {
    if (_listener < 0) return;
    for (;;) {
        const int socket = ::accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) break;
        _connections.push_back({socket, {}});
    }
    for (std::size_t i = 0; i < _connections.size() && _listener >= 0;) {
        if (Serve(_connections[i])) {
            _connections.erase(_connections.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

bool LoopbackRedirect::Serve(Connection& connection) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(connection.Socket, buffer, sizeof buffer, 0);
        if (n > 0) {
            connection.Received.append(buffer, static_cast<std::size_t>(n));
            if (connection.Received.size() > kMaxRequestBytes) break;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (connection.Received.find("\r\n\r\n") == std::string::npos) return false; // more to come
            break;
        }
        if (n < 0 && errno == EINTR) continue;
        break; // closed or failed
    }
    const int socket = connection.Socket;
    const std::size_t lineEnd = connection.Received.find("\r\n");
    const std::string line = connection.Received.substr(0, lineEnd);
    // "GET /callback?code=...&state=... HTTP/1.1"
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    const std::string method = line.substr(0, first);
    const std::string target = second == std::string::npos ? std::string() : line.substr(first + 1, second - first - 1);
    const std::size_t question = target.find('?');
    const std::string path = target.substr(0, question);
    bool done = false;
    if (method != "GET" || path != _path) {
        Answer(socket, 404, "<!DOCTYPE html><html><body><p>Nothing here.</p></body></html>");
    } else {
        Reply reply = _handler(DecodeQuery(question == std::string::npos ? std::string() : target.substr(question + 1)));
        Answer(socket, reply.Status, reply.Html);
        done = reply.Done;
    }
    ::close(socket);
    connection.Socket = -1;
    if (done) {
        // One answer: nobody else may talk to this port afterwards.
        for (auto& other : _connections)
            if (other.Socket >= 0 && other.Socket != socket) ::close(other.Socket);
        _connections.clear();
        ::close(_listener);
        _listener = -1;
        engine::Debug::Log("[Sign-in] The answer arrived; the loopback listener is closed");
        return false; // the list is gone already
    }
    return true;
}

} // namespace platform::oauth
