/*
 * Keeps each open session alive by a shared pointer, keyed by its address, from Create until
 * Closed or CloseAll.
 */
#include "backend/database/socket/SocketSessions.h"

#include "backend/common/Encoding.h"

namespace backend::database {

std::shared_ptr<SocketSession> SocketSessions::Create(std::string host) {
    SocketSessionOptions options;
    options.host = std::move(host);
    options.id = encoding::RandomAlphanumeric(32);
    options.maxMessageBytes = _maxMessageBytes;
    auto session = std::make_shared<SocketSession>(_engine, _hub, _verifier, _translator, std::move(options));
    _sessions.emplace(session.get(), session);
    return session;
}

void SocketSessions::Closed(SocketSession* session) {
    auto it = _sessions.find(session);
    if (it == _sessions.end()) return;
    // Taken out of the map before OnClosed runs, so the session lives through the call and a
    // repeated Closed finds nothing.
    auto kept = std::move(it->second);
    _sessions.erase(it);
    kept->OnClosed();
}

void SocketSessions::Tick(std::int64_t nowSeconds) {
    for (auto& [raw, session] : _sessions) session->Tick(nowSeconds);
}

void SocketSessions::CloseAll() {
    // Moved aside first: a Closed call made while a session ends finds an empty map and cannot
    // disturb this loop.
    auto sessions = std::move(_sessions);
    _sessions.clear();
    for (auto& [raw, session] : sessions) session->End();
}

} // namespace backend::database
