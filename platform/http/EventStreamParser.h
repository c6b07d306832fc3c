#pragma once
// Turns the chunks of a text/event-stream body into events, whatever the chunk
// boundaries: "event:" names the event, "data:" lines (several join with
// "\n"), "id:" the last event id, "retry:" the reconnection time, a line
// starting with ":" is a comment and a blank line ends the event. Lines end
// with "\r\n", "\n" or "\r". An event without data lines is not delivered, and
// an event without a name is a "message", as browsers do.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ServerEvent {
    std::string Event;
    std::string Data;
    std::string Id; // the last event id seen on the stream so far
    bool operator==(const ServerEvent&) const = default;
};

class EventStreamParser {
public:
    // The events completed by this chunk, in order.
    std::vector<ServerEvent> Feed(std::string_view chunk);
    // Forgets a partial line and event (for a new connection); keeps the last id.
    void Reset();
    const std::string& LastEventId() const { return _lastId; }
    std::optional<long> RetryMilliseconds() const { return _retryMs; }

private:
    void ProcessLine(std::vector<ServerEvent>& out);

    std::string _line;
    std::string _event;
    std::string _data;
    bool _hasData = false;
    std::string _lastId;
    std::optional<long> _retryMs;
    bool _skipLineFeed = false; // the last chunk ended in "\r"; a leading "\n" belongs to it
    bool _atStart = true;       // a byte-order mark may open the stream
};

} // namespace platform
