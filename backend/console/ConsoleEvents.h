#pragma once
// The console's own event stream: each open console page holds one and
// hears "orders", "chat" or "catalogue" as soon as a write changes that part
// of the shop (a customer orders or writes, another console page edits),
// then asks for what it shows again. A stream ends when its session does.
// Everything here runs on the database thread.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "backend/database/StreamSink.h"
#include "backend/database/WriteOp.h"

namespace backend::console {

class SessionStore;

class ConsoleEvents {
public:
    explicit ConsoleEvents(SessionStore& sessions);
    ~ConsoleEvents();

    // Opens with "event: open"; sessionId is checked again every second.
    void Add(std::shared_ptr<database::StreamSink> sink, std::string sessionId);
    void Remove(database::StreamSink* sink);
    void OnWrite(const database::WriteOp& op);
    // Every second: ends the streams whose session ended; a keep-alive every keepAliveSeconds.
    void Tick(std::int64_t nowSeconds, int keepAliveSeconds);
    void CloseAll();
    std::size_t Count() const { return _streams.size(); }

private:
    void Send(const char* event);

    SessionStore& _sessions;
    std::unordered_map<database::StreamSink*, std::pair<std::shared_ptr<database::StreamSink>, std::string>> _streams;
    std::int64_t _lastKeepAlive = 0;
};

// The part of the shop a top-level node belongs to ("orders", "chat",
// "catalogue"); null for the others.
const char* TopicOf(const std::string& topKey);

} // namespace backend::console
