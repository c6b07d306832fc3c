#pragma once
// The sending end of one socket-protocol connection, implemented by the
// server. Called on the database thread only.

#include <memory>
#include <string>

namespace backend::database {

class SocketPeer {
public:
    virtual ~SocketPeer() = default;
    // Queues one text message (one JSON object, already written out).
    virtual void Send(std::shared_ptr<const std::string> message) = 0;
    // Sends what is queued, then closes the connection.
    virtual void Close() = 0;
};

} // namespace backend::database
