/*
 * Tells each open event stream what every applied write changed for it, and ends streams whose
 * right to read is gone. Streams are owned by _byId under their sink's address and grouped in
 * _byPath by the path they listen to, with raw pointers in the group's lists, so Erase must take a
 * stream out of them all. Open sends the current value, and OnWrite then walks the groups at,
 * above and below the written path and lets Affect build the frames from the tree, which must
 * already hold the write. Data frames pass through Engine::After, so a sink gets them once durable
 * or is closed.
 */
#include "backend/database/StreamHub.h"

#include <algorithm>

#include "backend/database/Engine.h"
#include "backend/database/Tree.h"
#include "backend/database/WriteOp.h"

namespace backend::database {

// One listener. Its query and lastResult decide which index lists and holders entries of the group
// point to it, so they may change only together with those entries.
struct StreamHub::Stream {
    std::shared_ptr<StreamSink> sink;
    StreamRequest request;
    std::string key;
    Json lastResult; // query streams: what the client holds
    std::string orderText; // query streams: the index of its group it is in
    // Only then can a write take away the right to read.
    bool readDependsOnData = true;
};

// The reserve covers the 16 characters of fixed text and leaves 16 for the event name, of which
// "auth_revoked" takes 12. The frame is shared and const because one copy goes to many sinks.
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

// Takes a frame of MakeFrame apart again without parsing its JSON. Events other than put and patch
// carry no path, so only their data is filled in. Text of another shape gives nullopt.
std::optional<FrameParts> SplitFrame(const std::string& frame) {
    constexpr std::string_view kEvent = "event: ", kData = "\ndata: ", kEnd = "\n\n";
    std::string_view text(frame);
    if (text.substr(0, kEvent.size()) != kEvent || text.size() < kEnd.size() ||
        text.substr(text.size() - kEnd.size()) != kEnd)
        return std::nullopt;
    const std::size_t dataAt = text.find(kData);
    if (dataAt == std::string_view::npos) return std::nullopt;
    FrameParts parts;
    parts.event = text.substr(kEvent.size(), dataAt - kEvent.size());
    // The length cannot underflow: the frame ends in two newlines while the data marker ends in a
    // space, so the two cannot overlap.
    std::string_view data = text.substr(dataAt + kData.size(), text.size() - dataAt - kData.size() - kEnd.size());
    if (parts.event != "put" && parts.event != "patch") {
        parts.data = data;
        return parts;
    }
    // {"path":<string>,"data":<value>}, as PutData writes it.
    constexpr std::string_view kPath = "{\"path\":", kValue = ",\"data\":";
    if (data.substr(0, kPath.size()) != kPath || data.empty() || data.back() != '}') return std::nullopt;
    std::size_t at = kPath.size();
    if (at >= data.size() || data[at] != '"') return std::nullopt;
    // Scans for the closing quote of the path. A backslash skips the character after it too, so an
    // escaped quote inside a key does not end the string early.
    std::size_t end = at + 1;
    while (end < data.size() && data[end] != '"') end += data[end] == '\\' ? 2 : 1;
    // Catches a string that is never closed, and also an escape at the very end, which steps past
    // the size.
    if (end >= data.size()) return std::nullopt;
    parts.pathJson = data.substr(at, end + 1 - at);
    if (data.substr(end + 1, kValue.size()) != kValue) return std::nullopt;
    const std::size_t valueAt = end + 1 + kValue.size();
    // Drops the object's closing brace. For {"path":"/a","data":1} the path string takes places 8
    // to 11, the value starts at 20 and the size is 22, so one character, the 1, is left.
    parts.data = data.substr(valueAt, data.size() - 1 - valueAt);
    return parts;
}

namespace {

// The layout must stay in step with SplitFrame, which expects exactly this key order and no
// spaces. The path is dumped as JSON so that quotes in it are escaped; a null value is how a
// client learns that the node is gone.
std::string PutData(const std::string& path, const Json* value) {
    std::string data = "{\"path\":";
    data += Json(path).dump();
    data += ",\"data\":";
    if (value) AppendWire(*value, data);
    else data += "null";
    data += '}';
    return data;
}

// Key under which a group's queries share one QueryIndex. Bounds, equalTo and limits are left out,
// since the index needs only the order to compute a child's sort value.
std::string OrderText(const Query& query) {
    switch (query.orderBy) {
    case OrderBy::Key: return "$key";
    case OrderBy::Value: return "$value";
    case OrderBy::Priority: return "$priority";
    default: return JoinPath(query.child);
    }
}

// An equalTo that a child's sort value alone can be looked up by.
bool IndexedByEqualValue(const Query& query) {
    // Key and priority orders do not qualify, nor do queries with other bounds alone; those
    // streams go to the ranged list and are tried for each written child.
    return query.equalTo && SelectsChildByChild(query) &&
           (query.orderBy == OrderBy::Child || query.orderBy == OrderBy::Value);
}

template <class T>
void Drop(std::vector<T*>& list, T* stream) {
    list.erase(std::remove(list.begin(), list.end(), stream), list.end());
}

// The sinks are held by shared pointer, so a stream erased before the callback runs does not leave
// it with a dead sink. When the commit fails the sink is closed instead, as the frame describes
// data that was not stored.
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
// Defined here because destroying the streams needs the complete Stream type.
StreamHub::~StreamHub() = default;

void StreamHub::Open(std::shared_ptr<StreamSink> sink, StreamRequest request) {
    auto stream = std::make_unique<Stream>();
    stream->sink = sink;
    // Taken before the next line moves the request away.
    stream->key = JoinPath(request.path);
    stream->request = std::move(request);
    stream->readDependsOnData = _engine.Rules().ReadDependsOnData(stream->request.path);
    Group& group = _byPath[stream->key];
    if (group.streams.empty()) group.path = stream->request.path;
    group.streams.push_back(stream.get());
    if (stream->readDependsOnData) group.dataDependent.push_back(stream.get());
    std::shared_ptr<const std::string> frame;
    if (stream->request.query.Active()) {
        // Kept as the baseline for later writes: they are compared with it, so it must match what
        // the first frame tells the client.
        stream->lastResult = RunQuery(_engine.Data().Find(stream->request.path), stream->request.query);
        frame = MakeFrame("put", PutData("/", stream->lastResult.empty() ? nullptr : &stream->lastResult));
        // Must follow the setting of lastResult, from which the holders entries are made.
        AddQueryStream(group, *stream);
    } else {
        group.plain.push_back(stream.get());
        frame = FirstFrame(*stream);
    }
    // The sink's address is how Remove and Reauthorize find the stream, so one sink carries one
    // stream.
    _byId.emplace(sink.get(), std::move(stream));
    SendLater(_engine, {std::move(sink)}, std::move(frame));
}

// The cache holds weak pointers: a frame lives as long as some pending send or sink keeps it.
// Clients that open the same path close together thus share one serialization, and an unused large
// frame takes no memory.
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
    // Depth 0 is the root and the last round is the written path itself, so a write at /a/b drops
    // "/", "/a" and "/a/b", whose values all contain the change.
    for (std::size_t depth = 0; depth <= written.size(); ++depth)
        _firstFrames.erase(JoinPath(DbPath(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(depth))));
    // The trailing slash keeps siblings out: "/a/b/" matches "/a/b/c" but not "/a/bc". The root
    // already ends in one. The map is sorted, so the matching keys stand together from lower_bound
    // on.
    const std::string below = written.empty() ? "/" : JoinPath(written) + "/";
    auto it = _firstFrames.lower_bound(below);
    while (it != _firstFrames.end() && it->first.compare(0, below.size(), below) == 0) it = _firstFrames.erase(it);
}

// Destroys the stream, so the caller's pointer is dead afterwards. The group's lists are cleaned
// first, while the stream's query and lastResult can still say where it is listed. The last stream
// of a path takes the group with it.
void StreamHub::Erase(Stream* stream) {
    auto found = _byPath.find(stream->key);
    if (found != _byPath.end()) {
        Group& group = found->second;
        Drop(group.streams, stream);
        if (stream->readDependsOnData) Drop(group.dataDependent, stream);
        if (stream->request.query.Active()) RemoveQueryStream(group, *stream);
        else Drop(group.plain, stream);
        if (group.streams.empty()) {
            _firstFrames.erase(found->first);
            _byPath.erase(found);
        }
    }
    _byId.erase(stream->sink.get());
}

// An unknown sink is ignored, so a connection may report itself gone after its stream was already
// cancelled or closed.
void StreamHub::Remove(StreamSink* sink) {
    auto it = _byId.find(sink);
    if (it != _byId.end()) Erase(it->second.get());
}

// Swaps in new claims, which later rechecks and the expiry test in Tick then use. False means the
// sink has no stream or the new claims may not read; the stream is then dropped without a frame
// and without closing the sink, unlike in Cancel.
bool StreamHub::Reauthorize(StreamSink* sink, std::optional<AuthClaims> auth) {
    auto it = _byId.find(sink);
    if (it == _byId.end()) return false;
    Stream& stream = *it->second;
    stream.request.auth = std::move(auth);
    const AuthClaims* claims = stream.request.auth ? &*stream.request.auth : nullptr;
    const rules::QueryInfo* query = stream.request.query.Active() ? &stream.request.queryInfo : nullptr;
    if (_engine.CanRead(stream.request.path, claims, query)) return true;
    Erase(&stream);
    return false;
}

void StreamHub::Cancel(Stream& stream, const char* event, const char* data) {
    // A copy, because Erase destroys the stream and the callback still needs its sink. The
    // callback ignores durability: the client is told and closed either way.
    auto sink = stream.sink;
    auto frame = MakeFrame(event, data);
    Erase(&stream);
    _engine.After([sink, frame](bool) {
        sink->Send(frame);
        sink->Close();
    });
}

void StreamHub::CloseAll() {
    // Emptied first: a sink that reports itself gone while closing finds nothing to remove.
    auto streams = std::move(_byId);
    // A moved-from map is valid but not guaranteed to be empty, so it is cleared explicitly.
    _byId.clear();
    _byPath.clear();
    _firstFrames.clear();
    for (auto& [sink, stream] : streams) sink->Close();
}

// Files the stream by how a write can reach it: by equal value, by trying its bounds, or by
// running it again. Only streams whose children are chosen one by one enter holders, which lists
// who currently has a given child.
void StreamHub::AddQueryStream(Group& group, Stream& stream) {
    const Query& query = stream.request.query;
    stream.orderText = OrderText(query);
    auto [entry, made] = group.queries.try_emplace(stream.orderText);
    QueryIndex& index = entry->second;
    if (made) {
        // The first query of an order sets it for the whole index; those that join later have the
        // same order text.
        index.order.orderBy = query.orderBy;
        index.order.child = query.child;
    }
    if (!SelectsChildByChild(query)) {
        index.limited.push_back(&stream);
        return;
    }
    if (IndexedByEqualValue(query)) index.byEqualValue[*query.equalTo].push_back(&stream);
    else index.ranged.push_back(&stream);
    for (const auto& [key, value] : stream.lastResult.get_ref<const Json::object_t&>()) group.holders[key].push_back(&stream);
}

// Mirrors AddQueryStream and relies on lastResult naming exactly the children under which the
// stream is in holders. Emptied entries are removed, so that the maps do not grow with values and
// keys nobody listens to.
void StreamHub::RemoveQueryStream(Group& group, Stream& stream) {
    auto entry = group.queries.find(stream.orderText);
    if (entry == group.queries.end()) return;
    QueryIndex& index = entry->second;
    const Query& query = stream.request.query;
    if (!SelectsChildByChild(query)) {
        Drop(index.limited, &stream);
    } else {
        if (IndexedByEqualValue(query)) {
            auto equal = index.byEqualValue.find(*query.equalTo);
            if (equal != index.byEqualValue.end()) {
                Drop(equal->second, &stream);
                if (equal->second.empty()) index.byEqualValue.erase(equal);
            }
        } else {
            Drop(index.ranged, &stream);
        }
        for (const auto& [key, value] : stream.lastResult.get_ref<const Json::object_t&>()) {
            auto held = group.holders.find(key);
            if (held == group.holders.end()) continue;
            Drop(held->second, &stream);
            if (held->second.empty()) group.holders.erase(held);
        }
    }
    if (index.byEqualValue.empty() && index.ranged.empty() && index.limited.empty()) group.queries.erase(entry);
}

// Runs the whole query again and sends what changed for the client.
void StreamHub::RunQueryStream(Group& group, Stream& stream) {
    // Going from {a:1, b:2} to {b:2, c:3} sends null for /a, then 3 for /c, and nothing for b.
    Json result = RunQuery(_engine.Data().Find(stream.request.path), stream.request.query);
    const auto& before = stream.lastResult.get_ref<const Json::object_t&>();
    const auto& after = result.get_ref<const Json::object_t&>();
    const bool holds = SelectsChildByChild(stream.request.query);
    // Children that left first: a client that keeps the window itself (the
    // socket protocol's) would drop a child coming in while the window still
    // looks full.
    std::vector<std::shared_ptr<const std::string>> frames;
    for (const auto& [key, value] : before) {
        if (after.count(key)) continue;
        frames.push_back(MakeFrame("put", PutData("/" + key, nullptr)));
        if (!holds) continue;
        auto held = group.holders.find(key);
        if (held == group.holders.end()) continue;
        Drop(held->second, &stream);
        if (held->second.empty()) group.holders.erase(held);
    }
    for (const auto& [key, value] : after) {
        auto old = before.find(key);
        if (old == before.end() && holds) group.holders[key].push_back(&stream);
        if (old == before.end() || old->second != value) frames.push_back(MakeFrame("put", PutData("/" + key, &value)));
    }
    // Replaced only now, because before refers into the old result and after into the new one
    // until the frames are built.
    stream.lastResult = std::move(result);
    for (auto& frame : frames) SendLater(_engine, {stream.sink}, std::move(frame));
}

// One child of the listened node changed (child is its value now, null when
// it is gone): the stream's result gains, changes or loses it.
void StreamHub::UpdateChild(Group& group, Stream& stream, const std::string& key, const Json* child) {
    const Query& query = stream.request.query;
    // A child that is gone counts as not selected, so removal and moving out of bounds take the
    // same way below. With bounds 10 to 20, a sort value going from 15 to 25 sends null although
    // the child still exists.
    const bool selected = child && WithinBounds(key, SortValueOf(*child, query), query);
    auto& held = stream.lastResult.get_ref<Json::object_t&>();
    auto old = held.find(key);
    if (selected) {
        if (old == held.end()) {
            held.emplace(key, *child);
            group.holders[key].push_back(&stream);
        } else if (old->second != *child) {
            old->second = *child;
        } else {
            // The client already holds this very value, so nothing is sent.
            return;
        }
    } else {
        if (old == held.end()) return;
        held.erase(old);
        auto holders = group.holders.find(key);
        if (holders != group.holders.end()) {
            Drop(holders->second, &stream);
            if (holders->second.empty()) group.holders.erase(holders);
        }
    }
    // The whole child is sent even if only something deep inside it changed, since the result is
    // kept and compared child by child.
    SendLater(_engine, {stream.sink}, MakeFrame("put", PutData("/" + key, selected ? child : nullptr)));
}

// Sends one group what the write means for it. Streams whose right to read may have changed are
// only collected in recheck: cancelling here could erase the group while OnWrite is still walking
// the map.
void StreamHub::Affect(Group& group, const WriteOp& op, std::vector<Stream*>& recheck) {
    const DbPath& listened = group.path;
    const Tree& tree = _engine.Data();

    // Which entries of the write reach the listened node.
    bool whole = false;
    std::vector<std::pair<std::string, DbPath>> inside; // key relative to the listened node, full path
    for (const auto& [relative, value] : op.entries) {
        DbPath full = op.path;
        full.insert(full.end(), relative.begin(), relative.end());
        // For a group at /a/b, an entry at /a or /a/b replaces the whole node, one at /a/b/c lies
        // inside it as "/c", and one at /a/x does not concern it.
        if (IsPrefix(full, listened)) whole = true;
        else if (IsPrefix(listened, full)) inside.emplace_back(RelativePath(full, listened.size()), std::move(full));
    }
    if (!whole && inside.empty()) return;

    recheck.insert(recheck.end(), group.dataDependent.begin(), group.dataDependent.end());

    if (!group.plain.empty()) {
        std::shared_ptr<const std::string> frame;
        if (whole) {
            frame = MakeFrame("put", PutData("/", tree.Find(listened)));
        } else if (!op.isUpdate) {
            // A write that is not an update is taken to have a single entry, so the first one is
            // all of it.
            frame = MakeFrame("put", PutData(inside.front().first, tree.Find(inside.front().second)));
        } else {
            // A patch at the deepest common node: the update's own node
            // when it lies inside the listened one.
            std::size_t base = std::max(op.path.size(), listened.size());
            // An update at /a/b setting c and d reaches a listener at /a as path "/b" with keys
            // "c" and "d". An update at the root setting a/x and z reaches it as a patch of the
            // listened node itself with key "x" alone, z having been filtered out above.
            std::string data = "{\"path\":";
            data += Json(RelativePath(op.path.size() >= listened.size() ? op.path : listened, listened.size())).dump();
            data += ",\"data\":{";
            bool first = true;
            for (const auto& [relativeKey, full] : inside) {
                if (!first) data += ',';
                first = false;
                data += Json(RelativePath(full, base).substr(1)).dump();
                data += ':';
                const Json* value = tree.Find(full);
                if (value) AppendWire(*value, data);
                else data += "null";
            }
            data += "}}";
            frame = MakeFrame("patch", data);
        }
        std::vector<std::shared_ptr<StreamSink>> sinks;
        sinks.reserve(group.plain.size());
        for (Stream* stream : group.plain) sinks.push_back(stream->sink);
        SendLater(_engine, std::move(sinks), std::move(frame));
    }
    if (group.queries.empty()) return;

    if (whole) {
        // Any child may have changed, so every query runs again. The group's full stream list
        // includes the limited ones, hence the return before the last loop.
        for (Stream* stream : group.streams)
            if (stream->request.query.Active()) RunQueryStream(group, *stream);
        return;
    }
    // Only the written children of the listened node can change a result.
    std::vector<std::string> keys;
    // The index is in range because a path equal to the listened one counts as whole, so those
    // inside are longer. Entries at k/x and k/y both give k, which the sort and unique below
    // reduce to one.
    for (const auto& [relative, full] : inside) keys.push_back(full[listened.size()]);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const Json* node = tree.Find(listened);
    // Null when the node is gone or is a plain value; each written key then counts as removed.
    const Json::object_t* children = node && node->is_object() ? &node->get_ref<const Json::object_t&>() : nullptr;
    for (const std::string& key : keys) {
        const Json* child = nullptr;
        if (children) {
            auto it = children->find(key);
            if (it != children->end()) child = &it->second;
        }
        // A copy, because UpdateChild changes holders while the streams are being walked. Holders
        // finds those that may lose the child, the indexes those that may gain it: when a value
        // goes from "open" to "done", the equalTo "open" streams come from holders and the "done"
        // ones from byEqualValue.
        std::vector<Stream*> reached;
        if (auto held = group.holders.find(key); held != group.holders.end()) reached = held->second;
        for (auto& [orderText, index] : group.queries) {
            reached.insert(reached.end(), index.ranged.begin(), index.ranged.end());
            if (!child || index.byEqualValue.empty()) continue;
            auto equal = index.byEqualValue.find(SortValueOf(*child, index.order));
            if (equal != index.byEqualValue.end()) reached.insert(reached.end(), equal->second.begin(), equal->second.end());
        }
        // A ranged stream that already holds the child was found twice; without this it would be
        // updated twice.
        std::sort(reached.begin(), reached.end());
        reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
        for (Stream* stream : reached) UpdateChild(group, *stream, key, child);
    }
    // A limited window can gain a child that was not written, when another one leaves it, so
    // looking at the written keys is not enough.
    for (auto& [orderText, index] : group.queries)
        for (Stream* stream : index.limited) RunQueryStream(group, *stream);
}

void StreamHub::OnWrite(const WriteOp& op) {
    ForgetFirstFrames(op.path);
    if (_byPath.empty()) return;
    std::vector<Stream*> recheck;
    // Streams at the written node and above it.
    for (std::size_t depth = 0; depth <= op.path.size(); ++depth) {
        DbPath prefix(op.path.begin(), op.path.begin() + static_cast<std::ptrdiff_t>(depth));
        auto it = _byPath.find(JoinPath(prefix));
        if (it != _byPath.end()) Affect(it->second, op, recheck);
    }
    // Streams below it.
    const std::string below = op.path.empty() ? "/" : JoinPath(op.path) + "/";
    for (auto it = _byPath.lower_bound(below); it != _byPath.end() && it->first.compare(0, below.size(), below) == 0; ++it) {
        // Reached only for a write at the root, whose group the loop above has already served;
        // without the skip its streams would hear of the write twice.
        if (it->first == "/") continue;
        Affect(it->second, op, recheck);
    }
    // A write may take away the right to read.
    for (Stream* stream : recheck) {
        const AuthClaims* auth = stream->request.auth ? &*stream->request.auth : nullptr;
        const rules::QueryInfo* query = stream->request.query.Active() ? &stream->request.queryInfo : nullptr;
        // Done after both walks, since Cancel may erase groups. Each stream is in one group and
        // each group is visited at most once, so no pointer in recheck appears again after its
        // stream is destroyed.
        if (!_engine.CanRead(stream->request.path, auth, query)) Cancel(*stream, "cancel", "null");
    }
}

void StreamHub::Tick(std::int64_t nowSeconds, int keepAliveSeconds) {
    // Collected first, because Cancel erases from the map being walked. An expiry of zero or less
    // means the claims do not run out.
    std::vector<Stream*> expired;
    for (auto& [sink, stream] : _byId) {
        const auto& auth = stream->request.auth;
        if (auth && auth->expiresAtSeconds > 0 && nowSeconds >= auth->expiresAtSeconds) expired.push_back(stream.get());
    }
    for (Stream* stream : expired) Cancel(*stream, "auth_revoked", "\"credential is no longer valid\"");

    // Zero stands for no tick yet: the first one only starts the interval. With 30 seconds and a
    // first tick at 1000, the first keep-alive goes out at the first tick from 1030 on.
    if (_lastKeepAlive == 0) _lastKeepAlive = nowSeconds;
    if (nowSeconds - _lastKeepAlive >= keepAliveSeconds) {
        _lastKeepAlive = nowSeconds;
        auto frame = MakeFrame("keep-alive", "null");
        // Sent directly and not through Engine::After, as it carries no data that would have to be
        // durable.
        for (auto& [sink, stream] : _byId) stream->sink->Send(frame);
    }
}

} // namespace backend::database
