#pragma once
// The open connections of the database's socket protocol, on the database
// thread.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "backend/database/socket/FrameTranslator.h"
#include "backend/database/socket/SocketSession.h"

namespace backend::database {

class SocketSessions {
public:
    SocketSessions(Engine& engine, StreamHub& hub) : _engine(engine), _hub(hub) {}
    ~SocketSessions() { CloseAll(); }

    void SetVerifier(const IdTokenVerifier* verifier) { _verifier = verifier; }
    void SetMaxMessageBytes(std::size_t bytes) { _maxMessageBytes = bytes; }

    // A new connection, not yet started; the registry keeps it until Closed.
    std::shared_ptr<SocketSession> Create(std::string host);
    // The connection is gone (OnClosed runs here).
    void Closed(SocketSession* session);
    void Tick(std::int64_t nowSeconds);
    // Closes every connection; their on-disconnect writes are made.
    void CloseAll();

    std::size_t Count() const { return _sessions.size(); }

private:
    Engine& _engine;
    StreamHub& _hub;
    const IdTokenVerifier* _verifier = nullptr;
    std::size_t _maxMessageBytes = 16u << 20;
    FrameTranslator _translator;
    std::unordered_map<SocketSession*, std::shared_ptr<SocketSession>> _sessions;
};

} // namespace backend::database
