/*
 * Tells the open console pages which part of the shop has changed. OnWrite turns the top-level
 * nodes of a write into topics and sends one event per topic to the streams in _streams. The
 * events carry no details, so a page has to fetch its data again. Tick drops the streams whose
 * session has ended.
 */
#include "backend/console/ConsoleEvents.h"

#include <set>
#include <vector>

#include "backend/console/ConsoleSessions.h"

namespace backend::console {

namespace {

// The data line is needed because a browser's EventSource drops an event without data; the blank
// line ends the event.
std::shared_ptr<const std::string> Frame(const char* event) {
    return std::make_shared<const std::string>(std::string("event: ") + event + "\ndata: {}\n\n");
}

constexpr const char* kTopics[] = {"orders", "chat", "catalogue"};

} // namespace

const char* TopicOf(const std::string& topKey) {
    if (topKey == "OrderData") return "orders";
    if (topKey == "Message" || topKey == "ShopChatRead" || topKey == "ProfileData") return "chat";
    if (topKey == "ShopItemData") return "catalogue";
    return nullptr;
}

ConsoleEvents::ConsoleEvents(SessionStore& sessions) : _sessions(sessions) {}

// The server has ended every stream by the time the console goes.
ConsoleEvents::~ConsoleEvents() = default;

void ConsoleEvents::Add(std::shared_ptr<database::StreamSink> sink, std::string sessionId) {
    sink->Send(Frame("open"));
    // Taken before sink is moved from, as the raw pointer is the key Remove looks for.
    database::StreamSink* key = sink.get();
    _streams[key] = {std::move(sink), std::move(sessionId)};
}

void ConsoleEvents::Remove(database::StreamSink* sink) { _streams.erase(sink); }

void ConsoleEvents::OnWrite(const database::WriteOp& op) {
    if (_streams.empty()) return;
    std::set<const char*> topics;
    // A write with a path counts by its first part; with an empty path each entry counts by its
    // own. Entries for Message and ProfileData together send "chat" once.
    if (!op.path.empty()) {
        if (const char* topic = TopicOf(op.path.front())) topics.insert(topic);
    } else {
        for (const auto& [relative, value] : op.entries) {
            if (relative.empty()) {
                topics.insert(std::begin(kTopics), std::end(kTopics)); // the whole tree was set
                break;
            }
            if (const char* topic = TopicOf(relative.front())) topics.insert(topic);
        }
    }
    for (const char* topic : topics) Send(topic);
}

void ConsoleEvents::Send(const char* event) {
    auto frame = Frame(event);
    for (auto& [key, stream] : _streams) stream.first->Send(frame);
}

void ConsoleEvents::Tick(std::int64_t nowSeconds, int keepAliveSeconds) {
    std::vector<database::StreamSink*> ended;
    for (auto& [key, stream] : _streams)
        if (!_sessions.FormToken(stream.second)) ended.push_back(key);
    for (database::StreamSink* key : ended) {
        // Moved out so that the sink outlives the erase and can still send its last event.
        auto sink = std::move(_streams[key].first);
        _streams.erase(key);
        sink->Send(Frame("signed-out"));
        sink->Close();
    }
    // The first tick only starts the interval: begun at 1000 with 30 seconds, the first keep-alive
    // goes out at 1030.
    if (_lastKeepAlive == 0) _lastKeepAlive = nowSeconds;
    if (nowSeconds - _lastKeepAlive >= keepAliveSeconds) {
        _lastKeepAlive = nowSeconds;
        Send("keep-alive");
    }
}

void ConsoleEvents::CloseAll() {
    // Emptied first, so a Remove during Close cannot disturb the loop.
    auto streams = std::move(_streams);
    _streams.clear();
    for (auto& [key, stream] : streams) stream.first->Close();
}

} // namespace backend::console
