#pragma once
// The open event streams and the events each write produces for them.
// Streams are indexed by path, so a write only visits the streams at its
// ancestors and below it; listeners of one path share one frame.
//
// Query streams of a path are indexed too. A query without a limit selects
// each child by the child alone, so a write below the path only looks at the
// children it wrote: the streams whose result holds such a child, the
// streams whose equalTo is the child's new value, and the streams with a
// range (startAt/endAt), each checked against that child alone. A write
// reaches the streams it can change in time that does not depend on how many
// other children or other equalTo streams there are. A query with a limit
// runs again on each write below its path, since a change can move its window.
//
// While a stream is connected it gets every acknowledged write it can see, in
// the order of the commits. A listener that reconnects (the backend restarted,
// the network dropped) starts with a put of the node as it is now, and the
// writes made while it was away are not replayed: what a listener shows is the
// stored state, and the records are whole states (an order carries its status
// and every field the status implies), so the latest state alone is sound; the
// states between are history the record itself does not keep. A client that
// needs each step keeps them in the record (as a list of changes) instead.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/database/DbPath.h"
#include "backend/database/Query.h"
#include "backend/database/StreamSink.h"
#include "backend/http/HttpMessage.h"
#include "backend/rules/RuleSet.h"

namespace backend::database {

class Engine;
struct WriteOp;

struct StreamRequest {
    DbPath path;
    Query query;
    rules::QueryInfo queryInfo;
    std::optional<AuthClaims> auth;
};

class StreamHub {
public:
    explicit StreamHub(Engine& engine);
    ~StreamHub();

    // Registers the stream and sends its first put once the data is durable.
    void Open(std::shared_ptr<StreamSink> sink, StreamRequest request);
    // The sink is gone (client disconnected); forget it.
    void Remove(StreamSink* sink);
    // The client behind sink signed in again (or out): its stream reads as
    // auth from now on. False, and the stream is forgotten without a word to
    // the sink, when auth may not read it.
    bool Reauthorize(StreamSink* sink, std::optional<AuthClaims> auth);
    // Sends "cancel" to every stream and closes it.
    void CloseAll();

    // Called for each write, after the tree changed.
    void OnWrite(const WriteOp& op);
    // Every second: ends streams whose token expired; sends keep-alive every
    // keepAliveSeconds.
    void Tick(std::int64_t nowSeconds, int keepAliveSeconds);

    std::size_t Count() const { return _byId.size(); }

private:
    struct Stream;
    struct ValueLess {
        bool operator()(const Json& a, const Json& b) const { return CompareValues(a, b) < 0; }
    };
    // The query streams of one path that order by the same thing.
    struct QueryIndex {
        Query order;                                                  // orderBy and its child
        std::map<Json, std::vector<Stream*>, ValueLess> byEqualValue; // equalTo of a child or of the value
        std::vector<Stream*> ranged;   // no limit, bounds checked per stream
        std::vector<Stream*> limited;  // a limit: runs again on every write below the path
    };
    struct Group {
        DbPath path;
        std::vector<Stream*> streams;       // all of them
        std::vector<Stream*> plain;         // without a query
        std::vector<Stream*> dataDependent; // whose right to read a write may take away
        std::map<std::string, QueryIndex> queries; // by the orderBy text
        // Child key -> the streams without a limit whose result holds that child.
        std::unordered_map<std::string, std::vector<Stream*>> holders;
    };

    void Cancel(Stream& stream, const char* event, const char* data);
    void Erase(Stream* stream);
    void Affect(Group& group, const WriteOp& op, std::vector<Stream*>& recheck);
    void AddQueryStream(Group& group, Stream& stream);
    void RemoveQueryStream(Group& group, Stream& stream);
    void RunQueryStream(Group& group, Stream& stream);
    void UpdateChild(Group& group, Stream& stream, const std::string& key, const Json* child);

    std::shared_ptr<const std::string> FirstFrame(const Stream& stream);
    void ForgetFirstFrames(const DbPath& written);

    Engine& _engine;
    std::map<std::string, Group> _byPath;  // JoinPath(path) -> streams
    // The first put of a plain stream, shared by every stream that opens on
    // the path until a write touches it: a large node is written out once,
    // however many listeners open on it. Held weakly: a frame lives only as
    // long as some stream still has it to send.
    std::map<std::string, std::weak_ptr<const std::string>> _firstFrames;
    std::unordered_map<StreamSink*, std::unique_ptr<Stream>> _byId;
    std::int64_t _lastKeepAlive = 0;
};

// "event: <name>\ndata: <data>\n\n"
std::shared_ptr<const std::string> MakeFrame(const char* event, const std::string& data);

// A frame of the hub read back: its event, and for "put" and "patch" the
// path relative to the listened node (JSON text of a string) and the data
// (JSON text). Views into frame; nothing when it is not a frame of the hub.
struct FrameParts {
    std::string_view event;
    std::string_view pathJson;
    std::string_view data;
};
std::optional<FrameParts> SplitFrame(const std::string& frame);

} // namespace backend::database
