#pragma once
// The realtime database's REST protocol at /<path>.json: reads with queries,
// writes, event streams, access rules, the hosted service's error replies,
// and ETags ("X-Firebase-ETag: true" asks for one; if-none-match on a read
// answers 304 while the value is unchanged; if-match on a PUT or DELETE
// applies it only over that value, otherwise 412 with the current value).
// Everything here runs on the database thread.

#include <functional>
#include <memory>

#include "backend/common/ErrorReplies.h"
#include "backend/database/Engine.h"
#include "backend/database/StreamHub.h"
#include "backend/database/socket/SocketPeer.h"
#include "backend/http/HttpMessage.h"

namespace backend::database {

class PushIdGenerator;
class SocketSessions;

// Where a socket-protocol connection's messages go (database thread).
struct SocketReceiver {
    std::function<void(std::string message)> onMessage;
    std::function<void()> onClosed;
};

// The most keys one PATCH may set: each costs rules, events and journal work
// on the database thread, which every client shares.
constexpr std::size_t kMaxPatchKeys = 1000;

class RealtimeDatabase {
public:
    using Reply = std::function<void(HttpResponse)>;

    // Throws JournalError or rules::RulesError.
    explicit RealtimeDatabase(EngineOptions options);
    ~RealtimeDatabase();

    void SetVerifier(const IdTokenVerifier* verifier);

    // A REST request; reply is called on the database thread, possibly later
    // (after the commit of what it depends on).
    void Handle(const HttpRequest& request, Reply reply);
    // The error Handle would answer from the request's header alone (path,
    // query, token), before a large body is read.
    std::optional<HttpResponse> Screen(const HttpRequest& head);
    // An event-stream request: either refuse(error reply) now, or a sink made
    // by makeSink receives the stream.
    void OpenStream(const HttpRequest& request, const std::function<std::shared_ptr<StreamSink>()>& makeSink,
                    const Reply& refuse);

    // A connection of the socket protocol (GET /.ws, an upgrade to a
    // WebSocket): either refuse(error reply) now, or start(receiver) turns
    // the request into a WebSocket whose messages go to receiver.
    void OpenSocket(const HttpRequest& request,
                    const std::function<std::shared_ptr<SocketPeer>(SocketReceiver)>& start, const Reply& refuse);

    // The shop's own access, without rules. done(false) when not durable.
    void AdminRead(const DbPath& path, std::function<void(bool ok, Json value)> done);
    void AdminWrite(WriteOp op, std::function<void(bool ok)> done);

    // Called on the database thread after every write is applied (and after
    // the event streams have heard of it); one listener, null for none.
    void SetWriteListener(std::function<void(const WriteOp&)> listener) { _writeListener = std::move(listener); }

    Engine& GetEngine() { return *_engine; }
    StreamHub& Streams() { return *_streams; }
    SocketSessions& Sockets() { return *_sockets; }

private:
    struct Target;
    std::optional<HttpResponse> Prepare(const HttpRequest& request, Target& target);
    void Read(const HttpRequest& request, const Target& target, Reply reply);
    void Write(const HttpRequest& request, const std::string& method, const Target& target, Reply reply);
    // The 412 reply to a write whose if-match names another value than the node's.
    HttpResponse PreconditionFailed(const Target& target, const Json* current, std::string etag) const;

    // Wire form of large nodes read whole, until a write touches them: the
    // catalogue, read by every client at start-up, is serialized once.
    struct WireCache;
    std::unique_ptr<WireCache> _wireCache;
    std::unique_ptr<Engine> _engine;
    std::unique_ptr<StreamHub> _streams;
    std::unique_ptr<PushIdGenerator> _pushIds;
    std::unique_ptr<SocketSessions> _sockets;
    const IdTokenVerifier* _verifier = nullptr;
    std::function<void(const WriteOp&)> _writeListener;
};

} // namespace backend::database
