#pragma once
// A WebSocket on a writer thread, for the database's socket protocol:
// answers the upgrade, then hands each message the client sends to the
// network thread and writes, in order, what the database thread sends.
// Internal to the server.

#include <functional>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>

#include "backend/database/socket/SocketPeer.h"
#include "backend/http/HttpMessage.h"
#include "backend/server/StreamWriter.h"

namespace backend::server {

struct SocketLimits {
    std::size_t maxMessageBytes = 16u << 20; // one message of the client
    // Bytes queued for the client that it has not taken: past them it reads
    // too slowly and the connection ends. Messages to many clients are shared.
    std::size_t backlogBytes = 16u << 20;
    // The client's messages handed to the network thread and not yet handled:
    // past them reading pauses, so a client that floods waits for itself.
    std::size_t inFlightBytes = 1u << 20;
};

struct SocketHandlers {
    std::function<void(std::string)> onMessage; // network thread
    std::function<void()> onGone;               // network thread, once
    std::function<void(const std::string&)> log;
};

// Network thread. socket belongs to writer's io_context already; upgrade is
// the request that asked for the WebSocket. Returns the database's handle.
std::shared_ptr<database::SocketPeer> StartSocketConnection(StreamWriter& writer, boost::asio::io_context& network,
                                                            boost::asio::ip::tcp::socket socket,
                                                            const HttpRequest& upgrade, SocketLimits limits,
                                                            SocketHandlers handlers);

} // namespace backend::server
