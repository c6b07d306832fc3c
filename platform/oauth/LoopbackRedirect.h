#pragma once
// The loopback redirect of a desktop sign-in (RFC 8252, 7.3): a listener on
// 127.0.0.1 at a port the system picks, which takes the browser's request to
// the redirect address and answers it with a small page. It is polled from
// the frame loop and never blocks; it serves one answer and then closes
// (requests that are not the answer, such as a favicon, get a 404, and an
// answer the handler refuses gets its page without ending the listening).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/tasks/Status.h"

namespace platform::oauth {

class LoopbackRedirect {
public:
    struct Reply {
        int Status = 200;
        std::string Html;
        bool Done = true; // false: keep listening for the real answer
    };
    // The query of a request to the redirect path, decoded.
    using Handler = std::function<Reply(const std::map<std::string, std::string>& query)>;

    // Listens at once; path is the redirect address's path ("/callback").
    static std::unique_ptr<LoopbackRedirect> Open(std::string path, Handler handler, engine::Status& status);
    ~LoopbackRedirect();
    LoopbackRedirect(const LoopbackRedirect&) = delete;
    LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

    // "http://127.0.0.1:PORT/path"
    std::string RedirectUri() const;
    std::uint16_t Port() const { return _port; }
    // Accepts, reads and answers what has arrived. Never blocks.
    void Poll();
    // Still waiting for the answer.
    bool IsListening() const { return _listener >= 0; }
    void Close();

private:
    struct Connection {
        int Socket = -1;
        std::string Received;
    };
    LoopbackRedirect(int listener, std::uint16_t port, std::string path, Handler handler);
    // True once the connection has been answered (and closed).
    bool Serve(Connection& connection);

    int _listener = -1;
    std::uint16_t _port = 0;
    std::string _path;
    Handler _handler;
    std::vector<Connection> _connections;
};

// The query of a request target, decoded ("a=1&b=x%20y" -> a, b); a
// malformed escape leaves that value as it came.
std::map<std::string, std::string> DecodeQuery(const std::string& query);

} // namespace platform::oauth
