#pragma once
// One connection of the database's socket protocol, on the database thread.
//
// Every message is a JSON object. The server greets with
//   {"t":"c","d":{"t":"h","d":{"ts":<ms>,"v":"5","h":<host>,"s":<session>}}}
// and the client sends requests {"t":"d","d":{"r":<n>,"a":<action>,"b":{...}}},
// each answered {"t":"d","d":{"r":<n>,"b":{"s":<status>,"d":<data>}}}:
//   auth/gauth {cred}, unauth          who the connection speaks for
//   q {p, q?, t?, h} / n {p, q?, t?}   listen / stop listening (t: the tag of
//                                      a filtered query, sent with its data)
//   g {p, q}                           read once
//   p {p, d, h?} / m {p, d}            set / update children; with h, only
//                                      when the stored node hashes so
//   o / om {p, d}, oc {p}              writes done when the connection ends
//   s {c}                              the client's counters (acknowledged)
// Data comes as {"t":"d","d":{"a":"d"|"m","b":{"p":<path>,"d":<data>,"t"?}}};
// "c" revokes a listen the client may no longer read, "ac" tells it its
// token expired. A message longer than the client's frame size comes as
// the number of frames, then the frames; "0" is the client's keep-alive.
//
// Writes go through the same rules, tree and durable commit as REST; a
// request's reply, like every message after it, waits until what it read or
// wrote is committed. Listens are streams of the StreamHub.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/database/WriteOp.h"
#include "backend/database/socket/SocketPeer.h"
#include "backend/http/HttpMessage.h"

namespace backend::database {

class Engine;
class StreamHub;
class FrameTranslator;

struct SocketSessionOptions {
    std::string host;              // the client's Host header, sent back in the greeting
    std::string id;                // the session's id
    std::size_t maxMessageBytes = 16u << 20; // one request, its frames together
};

class SocketSession : public std::enable_shared_from_this<SocketSession> {
public:
    SocketSession(Engine& engine, StreamHub& hub, const IdTokenVerifier* verifier, FrameTranslator& translator,
                  SocketSessionOptions options);
    ~SocketSession();

    // Sends the greeting; messages go to peer from now on.
    void Start(std::shared_ptr<SocketPeer> peer);
    // One text message of the client.
    void OnText(std::string_view text);
    // The connection is gone: the on-disconnect writes are made, the listens
    // end. Nothing is sent from now on.
    void OnClosed();
    // Closes the connection from this side, then as OnClosed.
    void End();
    // Every second: a token that expired ends the connection's sign-in.
    void Tick(std::int64_t nowSeconds);

    std::size_t ListenCount() const { return _listens.size(); }

    // Called by the session's listen sinks.
    struct Listen;
    void OnListenFrame(Listen& listen, const std::shared_ptr<const std::string>& frame);
    void OnListenClosed(Listen& listen);

private:
    void Handle(std::string_view text);
    void HandleRequest(const Json& r, const std::string& action, Json& body);
    void Auth(const Json& r, const Json& body);
    void SetAuth(std::optional<AuthClaims> auth);
    void ExpireAuth();
    void ListenTo(const Json& r, Json& body);
    void Unlisten(const Json& body);
    void Get(const Json& r, Json& body);
    void Put(const Json& r, const std::string& action, Json& body);
    void OnDisconnect(const Json& r, const std::string& action, Json& body);
    void RunOnDisconnect();
    const AuthClaims* CurrentAuth();

    void Send(std::string message);
    void SendInOrder(std::string message);
    void Respond(const Json& r, const char* status, const std::string& dataJson);
    void RespondLater(const Json& r, std::string dataJson);

    Engine& _engine;
    StreamHub& _hub;
    const IdTokenVerifier* _verifier;
    FrameTranslator& _translator;
    SocketSessionOptions _options;
    std::shared_ptr<SocketPeer> _peer;
    bool _closed = false;
    std::optional<AuthClaims> _auth;

    // A message that comes in frames.
    std::size_t _framesLeft = 0;
    std::string _pending;

    std::map<std::pair<std::string, std::int64_t>, std::unique_ptr<Listen>> _listens; // by path, tag (0: none)

    struct DisconnectWrite {
        std::string action; // "o" or "om"
        DbPath path;
        Json value;         // as received: server values resolve when it is made
        std::optional<AuthClaims> auth;
    };
    std::vector<DisconnectWrite> _onDisconnect;
};

} // namespace backend::database
