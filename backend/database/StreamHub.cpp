/*
 * Keeps the open event streams and turns each write into the frames their clients must receive.
 * OnWrite runs on a tree that already holds the write: it drops stale cached first frames, builds
 * frames for the streams at, above and below the written path, then rechecks their right to read.
 * Data frames are built at once but reach the sinks through the engine's After, so clients see
 * only durable data. _byId owns the streams while _byPath holds bare pointers to them, so the two
 * must change together.
 */
#include "backend/database/StreamHub.h"

#include <algorithm>

#include "backend/database/Engine.h"
#include "backend/database/Tree.h"
#include "backend/database/WriteOp.h"

namespace backend::database {

// Owned by _byId; the pointer in its _byPath group must go before the Stream is destroyed.
struct StreamHub::Stream {
    std::shared_ptr<StreamSink> sink;
    StreamRequest request;
    // JoinPath form of request.path, the shared key into _byPath and _firstFrames.
    std::string key;
    Json lastResult; // query streams: what the client holds
};

// The fixed parts take 16 characters, so reserving 32 more than the data leaves 16 for the event
// name without a second allocation. The data must hold no raw line break, which would end the data
// field early.
std::shared_ptr<const std::string> MakeFrame(const char* event, const std::string& data) {
    std::string frame;
    frame.reserve(data.size() + 32);
    frame += "event: ";
    frame += event;
    frame += "\ndata: ";
    frame += data;
    frame += "\n\n";
    return std::make_shared<const std::string>(std::move(frame));
}

namespace {

// A null pointer means nothing is at the path: PutData("/a", nullptr) gives
// {"path":"/a","data":null}.
std::string PutData(const std::string& path, const Json* value) {
    std::string data = "{\"path\":";
    // Dumped as JSON so that quotes and backslashes in a key are escaped.
    data += Json(path).dump();
    data += ",\"data\":";
    if (value) AppendWire(*value, data);
    else data += "null";
    data += '}';
    return data;
}

// The callback holds the sinks and the frame themselves, not the Stream, which may be erased
// before the commit. If the commit fails the streams are closed, since their clients would
// otherwise be shown data that was not kept.
void SendLater(Engine& engine, std::vector<std::shared_ptr<StreamSink>> sinks,
               std::shared_ptr<const std::string> frame) {
    engine.After([sinks = std::move(sinks), frame = std::move(frame)](bool durable) {
        for (const auto& sink : sinks) {
            if (durable) sink->Send(frame);
            else sink->Close();
        }
    });
}

} // namespace

StreamHub::StreamHub(Engine& engine) : _engine(engine) {}
StreamHub::~StreamHub() = default;

void StreamHub::Open(std::shared_ptr<StreamSink> sink, StreamRequest request) {
    auto stream = std::make_unique<Stream>();
    stream->sink = sink;
    // Taken before the request is moved away on the next line.
    stream->key = JoinPath(request.path);
    stream->request = std::move(request);
    std::shared_ptr<const std::string> frame;
    if (stream->request.query.Active()) {
        // A query's result is its own, so it bypasses the shared first frame; it is kept as the
        // base for the comparison in RunQueryStream.
        stream->lastResult = RunQuery(_engine.Data().Find(stream->request.path), stream->request.query);
        frame = MakeFrame("put", PutData("/", stream->lastResult.empty() ? nullptr : &stream->lastResult));
    } else {
        frame = FirstFrame(*stream);
    }
    // The bare pointer is stored before ownership moves into _byId; the Stream itself stays where
    // it is.
    _byPath[stream->key].push_back(stream.get());
    _byId.emplace(sink.get(), std::move(stream));
    SendLater(_engine, {std::move(sink)}, std::move(frame));
}

// On a first request operator[] creates an empty entry, whose lock() fails, so the frame is built.
// The cache holds it weakly: the returned pointer and then the callback in SendLater keep it
// alive.
std::shared_ptr<const std::string> StreamHub::FirstFrame(const Stream& stream) {
    auto& cached = _firstFrames[stream.key];
    if (auto frame = cached.lock()) return frame;
    auto frame = MakeFrame("put", PutData("/", _engine.Data().Find(stream.request.path)));
    cached = frame;
    return frame;
}

// Drops the first frames of the written path, the paths above it and below it.
void StreamHub::ForgetFirstFrames(const DbPath& written) {
    if (_firstFrames.empty()) return;
    // A write at /a/b changes what listeners on /, /a and /a/b would first receive, so each of
    // these goes.
    for (std::size_t depth = 0; depth <= written.size(); ++depth)
        _firstFrames.erase(JoinPath(DbPath(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(depth))));
    // The trailing slash keeps siblings out: "/a/" matches /a/b but not /ab. The map is sorted, so
    // all matches lie side by side.
    const std::string below = written.empty() ? "/" : JoinPath(written) + "/";
    auto it = _firstFrames.lower_bound(below);
    while (it != _firstFrames.end() && it->first.compare(0, below.size(), below) == 0) it = _firstFrames.erase(it);
}

// Destroys the stream, so no pointer or reference to it may be used afterwards.
void StreamHub::Erase(Stream* stream) {
    auto group = _byPath.find(stream->key);
    if (group != _byPath.end()) {
        auto& list = group->second;
        list.erase(std::remove(list.begin(), list.end(), stream), list.end());
        if (list.empty()) {
            // With no listener left the cache entry goes too; this comes before the next line
            // because group->first lives in the erased node.
            _firstFrames.erase(group->first);
            _byPath.erase(group);
        }
    }
    // Last, because it frees the Stream whose key and sink were read above.
    _byId.erase(stream->sink.get());
}

// An unknown sink is ignored, so a client may disconnect after Cancel or CloseAll has already
// dropped its stream.
void StreamHub::Remove(StreamSink* sink) {
    auto it = _byId.find(sink);
    if (it != _byId.end()) Erase(it->second.get());
}

void StreamHub::Cancel(Stream& stream, const char* event, const char* data) {
    // Copied because Erase destroys the stream, and the callback still needs its sink.
    auto sink = stream.sink;
    auto frame = MakeFrame(event, data);
    Erase(&stream);
    // The durable flag is ignored: the stream must end whether or not the commit succeeded.
    _engine.After([sink, frame](bool) {
        sink->Send(frame);
        sink->Close();
    });
}

void StreamHub::CloseAll() {
    // Emptied first: a sink that reports itself gone while closing finds nothing to remove.
    auto streams = std::move(_byId);
    // A moved-from map has no promised content, so it is cleared explicitly.
    _byId.clear();
    _byPath.clear();
    _firstFrames.clear();
    for (auto& [sink, stream] : streams) sink->Close();
}

// Runs the query again and sends only the differences by key. If the client holds {a:1, b:2} and
// the result is now {b:3, c:4}, it gets puts for /b and /c, then a null put for /a.
void StreamHub::RunQueryStream(Stream& stream) {
    Json result = RunQuery(_engine.Data().Find(stream.request.path), stream.request.query);
    // get_ref throws on any other type, so both results must be objects, even when nothing
    // matched.
    const auto& before = stream.lastResult.get_ref<const Json::object_t&>();
    const auto& after = result.get_ref<const Json::object_t&>();
    std::vector<std::shared_ptr<const std::string>> frames;
    for (const auto& [key, value] : after) {
        auto old = before.find(key);
        if (old == before.end() || old->second != value) frames.push_back(MakeFrame("put", PutData("/" + key, &value)));
    }
    for (const auto& [key, value] : before) {
        if (!after.count(key)) frames.push_back(MakeFrame("put", PutData("/" + key, nullptr)));
    }
    // Only now, because before and the loops above refer to the old result.
    stream.lastResult = std::move(result);
    for (auto& frame : frames) SendLater(_engine, {stream.sink}, std::move(frame));
}

// Builds at most one frame for the plain streams of a group and lets each query stream compare its
// own result. Every stream the write reached is added to recheck.
void StreamHub::Affect(const std::string&, Group& group, const WriteOp& op, std::vector<Stream*>& recheck) {
    // A group is never empty, as Erase removes it with its last stream, and its members share one
    // path.
    const DbPath& listened = group.front()->request.path;
    const Tree& tree = _engine.Data();

    // Which entries of the write reach the listened node.
    bool whole = false;
    std::vector<std::pair<std::string, DbPath>> inside; // key relative to the listened node, full path
    // For a listener on /a/b, an entry at /a or /a/b replaces the whole node, one at /a/b/c lies
    // inside as "/c", and one at /a/x is skipped.
    for (const auto& [relative, value] : op.entries) {
        DbPath full = op.path;
        full.insert(full.end(), relative.begin(), relative.end());
        if (IsPrefix(full, listened)) whole = true;
        else if (IsPrefix(listened, full)) inside.emplace_back(RelativePath(full, listened.size()), std::move(full));
    }
    if (!whole && inside.empty()) return;

    std::shared_ptr<const std::string> frame;
    for (Stream* stream : group) {
        recheck.push_back(stream);
        if (stream->request.query.Active()) continue;
        if (!frame) {
            if (whole) {
                // Read from the tree, not from the entry, because the listened node may lie deep
                // inside the written value.
                frame = MakeFrame("put", PutData("/", tree.Find(listened)));
            } else if (!op.isUpdate) {
                // A set has one entry, so the front one is the written node; Find gives null when
                // it was removed.
                frame = MakeFrame("put", PutData(inside.front().first, tree.Find(inside.front().second)));
            } else {
                // A patch at the deepest common node: the update's own node
                // when it lies inside the listened one.
                std::size_t base = std::max(op.path.size(), listened.size());
                std::string data = "{\"path\":";
                data += Json(RelativePath(op.path.size() >= listened.size() ? op.path : listened, listened.size())).dump();
                data += ",\"data\":{";
                bool first = true;
                for (const auto& [relativeKey, full] : inside) {
                    if (!first) data += ',';
                    first = false;
                    // Drops the leading slash, which patch keys do not carry.
                    data += Json(RelativePath(full, base).substr(1)).dump();
                    data += ':';
                    const Json* value = tree.Find(full);
                    if (value) AppendWire(*value, data);
                    else data += "null";
                }
                data += "}}";
                frame = MakeFrame("patch", data);
            }
        }
    }
    // Stays empty when the whole group consists of query streams.
    if (frame) {
        std::vector<std::shared_ptr<StreamSink>> sinks;
        sinks.reserve(group.size());
        for (Stream* stream : group)
            if (!stream->request.query.Active()) sinks.push_back(stream->sink);
        if (!sinks.empty()) SendLater(_engine, std::move(sinks), std::move(frame));
    }
    for (Stream* stream : group)
        if (stream->request.query.Active()) RunQueryStream(*stream);
}

void StreamHub::OnWrite(const WriteOp& op) {
    // An update's entries all lie below op.path, so forgetting everything under it covers each of
    // them.
    ForgetFirstFrames(op.path);
    if (_byPath.empty()) return;
    std::vector<Stream*> recheck;
    // Streams at the written node and above it.
    for (std::size_t depth = 0; depth <= op.path.size(); ++depth) {
        DbPath prefix(op.path.begin(), op.path.begin() + static_cast<std::ptrdiff_t>(depth));
        auto it = _byPath.find(JoinPath(prefix));
        if (it != _byPath.end()) Affect(it->first, it->second, op, recheck);
    }
    // Streams below it.
    const std::string below = op.path.empty() ? "/" : JoinPath(op.path) + "/";
    for (auto it = _byPath.lower_bound(below); it != _byPath.end() && it->first.compare(0, below.size(), below) == 0; ++it) {
        // When the root is written, "/" matches its own key, which the loop above has already
        // visited; its streams would get the event twice.
        if (it->first == "/") continue;
        Affect(it->first, it->second, op, recheck);
    }
    // A write may take away the right to read.
    for (Stream* stream : recheck) {
        // Cancelling waits until the walks over _byPath are done, since Erase changes the groups
        // and the map. Each key is visited once, so no stream appears twice and none is used after
        // being destroyed.
        const AuthClaims* auth = stream->request.auth ? &*stream->request.auth : nullptr;
        const rules::QueryInfo* query = stream->request.query.Active() ? &stream->request.queryInfo : nullptr;
        if (!_engine.CanRead(stream->request.path, auth, query)) Cancel(*stream, "cancel", "null");
    }
}

void StreamHub::Tick(std::int64_t nowSeconds, int keepAliveSeconds) {
    // Collected first because Cancel erases from _byId, which the loop is walking.
    std::vector<Stream*> expired;
    for (auto& [sink, stream] : _byId) {
        const auto& auth = stream->request.auth;
        // An expiry of zero or less counts as none.
        if (auth && auth->expiresAtSeconds > 0 && nowSeconds >= auth->expiresAtSeconds) expired.push_back(stream.get());
    }
    for (Stream* stream : expired) Cancel(*stream, "auth_revoked", "\"credential is no longer valid\"");

    // Zero means no tick yet, so the first one only starts the interval: with 30 seconds and a
    // first tick at 1000, the first keep-alive goes out at 1030.
    if (_lastKeepAlive == 0) _lastKeepAlive = nowSeconds;
    if (nowSeconds - _lastKeepAlive >= keepAliveSeconds) {
        _lastKeepAlive = nowSeconds;
        auto frame = MakeFrame("keep-alive", "null");
        // Sent directly, as it carries no data that has to be durable first.
        for (auto& [sink, stream] : _byId) stream->sink->Send(frame);
    }
}

} // namespace backend::database
