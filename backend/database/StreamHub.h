#pragma once
// The open event streams and the events each write produces for them.
// Streams are indexed by path, so a write only visits the streams at its
// ancestors and below it; listeners of one path share one frame.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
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
    using Group = std::vector<Stream*>;

    void Deliver(Stream& stream, std::shared_ptr<const std::string> frame);
    void Cancel(Stream& stream, const char* event, const char* data);
    void Erase(Stream* stream);
    void Affect(const std::string& key, Group& group, const WriteOp& op, std::vector<Stream*>& recheck);
    void RunQueryStream(Stream& stream);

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

} // namespace backend::database
