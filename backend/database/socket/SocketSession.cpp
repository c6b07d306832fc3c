/*
 * Runs one client connection. Text comes in through OnText, which joins frames, goes to Handle to
 * be checked and parsed, then to HandleRequest, which picks the handler by action. Handlers
 * resolve the path, ask the rules with the current credential, and read or write through the
 * engine; their replies queue behind its pending commits. Listen data takes another way, from the
 * hub through a ListenSink to OnListenFrame. Start must come first, and OnClosed or End last, as
 * these drop the listens and make the stored on-disconnect writes.
 */
#include "backend/database/socket/SocketSession.h"

#include <algorithm>
#include <charconv>

#include "backend/common/JsonNesting.h"
#include "backend/database/Engine.h"
#include "backend/database/QueryRules.h"
#include "backend/database/StreamHub.h"
#include "backend/database/socket/FrameTranslator.h"
#include "backend/database/socket/NodeHash.h"
#include "backend/database/socket/SocketWrites.h"
#include "backend/database/socket/WireQuery.h"

namespace backend::database {
namespace {

// A request's value lies this many levels inside its message:
// {"t":"d","d":{"b":{"d":<value>}}}; a merge's values one more.
constexpr std::size_t kMessageLevels = 4;

// Already JSON text with its quotes, since ReplyText splices the data in unescaped.
const char* kDenied = "\"Permission denied\"";
const char* kUnavailable = "\"The database could not store the last writes and refuses requests; restart the backend.\"";

std::string Quoted(const std::string& text) {
    return Json(text).dump();
}

// A whole number of frames to come: the text is at most 6 digits.
std::optional<std::size_t> FrameCount(std::string_view text) {
    // A request opens with a brace and so cannot read as a count; the length limit also keeps n at
    // 999999 or below.
    if (text.empty() || text.size() > 6) return std::nullopt;
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be digits: "12" gives 12, "12a" and "-1" give nothing.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

} // namespace

// A listen: one stream of the hub, whose frames its sink hands to the session.
struct SocketSession::Listen {
    // Path and tag repeat the key in _listens, by which OnListenClosed finds the entry again.
    std::string pathText; // "/a/b"
    DbPath path;
    std::int64_t tag = 0;
    Json queryObject;     // as the client sent it (a revocation names it)
    std::shared_ptr<StreamSink> sink;
};

namespace {

// Holds the session weakly and the listen by bare pointer, so Detach must run before the Listen is
// destroyed: the sink is shared with the hub and may outlive it.
class ListenSink final : public StreamSink {
public:
    ListenSink(std::weak_ptr<SocketSession> session, SocketSession::Listen& listen)
        : _session(std::move(session)), _listen(&listen) {}
    void Send(std::shared_ptr<const std::string> frame) override {
        if (auto session = Target()) session->OnListenFrame(*_listen, frame);
    }
    void Close() override {
        if (auto session = Target()) session->OnListenClosed(*_listen);
    }
    // The listen is gone from the session; frames still on their way are dropped.
    void Detach() { _listen = nullptr; }

private:
    // Null once detached or once the session is gone; the returned pointer keeps the session alive
    // during the call.
    std::shared_ptr<SocketSession> Target() { return _listen ? _session.lock() : nullptr; }
    std::weak_ptr<SocketSession> _session;
    SocketSession::Listen* _listen;
};

void Detach(SocketSession::Listen& listen) {
    static_cast<ListenSink&>(*listen.sink).Detach();
}

} // namespace

SocketSession::SocketSession(Engine& engine, StreamHub& hub, const IdTokenVerifier* verifier,
                             FrameTranslator& translator, SocketSessionOptions options)
    : _engine(engine), _hub(hub), _verifier(verifier), _translator(translator), _options(std::move(options)) {}

// After OnClosed there are no listens left here; otherwise their sinks are cut off before the
// listens are freed. On-disconnect writes are not made on this path.
SocketSession::~SocketSession() {
    for (auto& [key, listen] : _listens) {
        Detach(*listen);
        _hub.Remove(listen->sink.get());
    }
}

void SocketSession::Start(std::shared_ptr<SocketPeer> peer) {
    _peer = std::move(peer);
    Send("{\"t\":\"c\",\"d\":{\"t\":\"h\",\"d\":{\"ts\":" + std::to_string(_engine.Now()) + ",\"v\":\"5\",\"h\":" +
         Quoted(_options.host) + ",\"s\":" + Quoted(_options.id) + "}}}");
}

void SocketSession::Send(std::string message) {
    // Callbacks queued before a close may still arrive here, so late messages are dropped quietly.
    if (_closed || !_peer) return;
    _peer->Send(std::make_shared<const std::string>(std::move(message)));
}

namespace {

std::string ReplyText(const Json& r, const char* status, const std::string& dataJson) {
    return "{\"t\":\"d\",\"d\":{\"r\":" + r.dump() + ",\"b\":{\"s\":\"" + status + "\",\"d\":" + dataJson + "}}}";
}

} // namespace

// Every reply waits for what came before it to be durable, as the data
// messages do: the client hears everything in the order it happened.
void SocketSession::SendInOrder(std::string message) {
    // The weak pointer lets the session go while the message waits. The flag is ignored, so the
    // message goes out even when the commit failed.
    _engine.After([weak = weak_from_this(), message = std::move(message)](bool) mutable {
        if (auto self = weak.lock()) self->Send(std::move(message));
    });
}

void SocketSession::Respond(const Json& r, const char* status, const std::string& dataJson) {
    SendInOrder(ReplyText(r, status, dataJson));
}

// A reply of success; a commit that failed makes it "unavailable".
void SocketSession::RespondLater(const Json& r, std::string dataJson) {
    // r is copied, since the parsed message it refers into may be gone when the callback runs.
    _engine.After([weak = weak_from_this(), r, dataJson = std::move(dataJson)](bool durable) {
        auto self = weak.lock();
        if (!self) return;
        self->Send(durable ? ReplyText(r, "ok", dataJson) : ReplyText(r, "unavailable", kUnavailable));
    });
}

void SocketSession::OnText(std::string_view text) {
    if (_closed) return;
    if (_framesLeft > 0) {
        // Tested before appending, so _pending cannot grow past the limit. _peer stays set after
        // the close, which lets OnClosed still make the on-disconnect writes.
        if (_pending.size() + text.size() > _options.maxMessageBytes) {
            _engine.Log("database socket: a message passed " + std::to_string(_options.maxMessageBytes) +
                        " bytes; closing the connection");
            _pending.clear();
            _peer->Close();
            _closed = true;
            return;
        }
        _pending.append(text);
        // After "3", the first two frames return here and the third hands over the joined text.
        if (--_framesLeft > 0) return;
        std::string whole = std::move(_pending);
        _pending.clear();
        return Handle(whole);
    }
    if (auto count = FrameCount(text)) {
        _framesLeft = *count; // "0": a keep-alive
        return;
    }
    Handle(text);
}

void SocketSession::Handle(std::string_view text) {
    // Measured on the raw text, before a tree is built. The extra level allows for a merge, whose
    // values sit one deeper than a set's.
    if (NestingDepth(text, kMaxDepth + kMessageLevels + 1) > kMaxDepth + kMessageLevels + 1) {
        Send("{\"t\":\"c\",\"d\":{\"t\":\"e\",\"d\":\"Invalid message: it nests too deep\"}}");
        return;
    }
    Json message = Json::parse(text, nullptr, false);
    if (!message.is_object() || !message.contains("t") || !message.contains("d") || !message["d"].is_object()) {
        _engine.Log("database socket: a message that is not a request; ignored");
        Send("{\"t\":\"c\",\"d\":{\"t\":\"e\",\"d\":\"Invalid message: not a JSON request\"}}");
        return;
    }
    Json& d = message["d"];
    if (message["t"] == "c") {
        if (d.value("t", "") == "p") SendInOrder("{\"t\":\"c\",\"d\":{\"t\":\"o\",\"d\":{}}}");
        return;
    }
    if (message["t"] != "d") return;
    auto r = d.find("r");
    auto a = d.find("a");
    if (r == d.end() || !r->is_number() || a == d.end() || !a->is_string()) {
        Send("{\"t\":\"c\",\"d\":{\"t\":\"e\",\"d\":\"Invalid message: a request has a number (r) and an action (a)\"}}");
        return;
    }
    // Handlers get an object in either case, so a missing b shows up as missing fields. r and body
    // refer into message and last only for this call.
    Json empty = Json::object();
    auto b = d.find("b");
    Json& body = b != d.end() && b->is_object() ? *b : empty;
    HandleRequest(*r, a->get<std::string>(), body);
}

void SocketSession::HandleRequest(const Json& r, const std::string& action, Json& body) {
    // After a failed commit each request gets this same answer, before a handler can read or
    // write.
    if (_engine.Failed()) return Respond(r, "unavailable", kUnavailable);
    if (action == "auth" || action == "gauth") return Auth(r, body);
    if (action == "unauth") {
        SetAuth(std::nullopt);
        return Respond(r, "ok", "\"\"");
    }
    if (action == "q") return ListenTo(r, body);
    if (action == "n") {
        Unlisten(body);
        return Respond(r, "ok", "\"\"");
    }
    if (action == "g") return Get(r, body);
    if (action == "p" || action == "m") return Put(r, action, body);
    if (action == "o" || action == "om" || action == "oc") return OnDisconnect(r, action, body);
    // Counters of the client, and app-check tokens (not enforced here).
    if (action == "s" || action == "appcheck" || action == "unappeck") return Respond(r, "ok", "\"\"");
    Respond(r, "invalid_request", Quoted("Unknown action " + action));
}

const AuthClaims* SocketSession::CurrentAuth() {
    // Now is in milliseconds, the expiry in seconds: with an expiry of 1000, 999999 still passes
    // and 1000000 expires. An expiry of 0 is not tested. Asking here catches a token that ran out
    // between two ticks.
    if (_auth && _auth->expiresAtSeconds > 0 && _engine.Now() / 1000 >= _auth->expiresAtSeconds) ExpireAuth();
    // The pointer goes into _auth and is good only until SetAuth or ExpireAuth next changes it.
    return _auth ? &*_auth : nullptr;
}

void SocketSession::Auth(const Json& r, const Json& body) {
    auto cred = body.find("cred");
    const std::string token = cred != body.end() && cred->is_string() ? cred->get<std::string>() : "";
    // Without a verifier, or with no token, the state is Invalid. Inspect tells an expired token
    // from a bad one; Verify supplies the claims.
    const IdTokenState state = _verifier && !token.empty() ? _verifier->Inspect(token) : IdTokenState::Invalid;
    std::optional<AuthClaims> claims = state == IdTokenState::Valid ? _verifier->Verify(token) : std::nullopt;
    if (!claims) {
        // A failed sign-in also drops the credential held before.
        SetAuth(std::nullopt);
        if (state == IdTokenState::Expired) return Respond(r, "expired_token", "\"Auth token is expired.\"");
        return Respond(r, "invalid_token", "\"Could not parse auth token.\"");
    }
    Json claimed = {{"sub", claims->uid}, {"email", claims->email}, {"email_verified", claims->emailVerified}};
    Json reply = {{"auth", {{"uid", claims->uid}, {"token", std::move(claimed)}}}, {"expires", claims->expiresAtSeconds}};
    SetAuth(std::move(claims));
    Respond(r, "ok", reply.dump());
}

// Listens the new credential may not read end, as if their data had
// become unreadable.
void SocketSession::SetAuth(std::optional<AuthClaims> auth) {
    _auth = std::move(auth);
    for (auto it = _listens.begin(); it != _listens.end();) {
        Listen& listen = *it->second;
        if (_hub.Reauthorize(listen.sink.get(), _auth)) {
            ++it;
            continue;
        }
        // Cut off before the erase, which frees the Listen the sink points to.
        Detach(listen);
        std::string revoke = "{\"t\":\"d\",\"d\":{\"a\":\"c\",\"b\":{\"p\":" + Quoted(listen.pathText);
        if (listen.tag != 0) revoke += ",\"q\":[" + listen.queryObject.dump() + "]";
        revoke += "}}}";
        it = _listens.erase(it);
        SendInOrder(std::move(revoke));
    }
}

// The token ran out: the client hears it once, then signs in again on a
// new connection.
void SocketSession::ExpireAuth() {
    // Several listens can report the same expiry; after the first, _auth is empty and the client
    // is not told again.
    if (!_auth) return;
    _auth.reset();
    SendInOrder("{\"t\":\"d\",\"d\":{\"a\":\"ac\",\"b\":{\"s\":\"expired_token\",\"d\":\"Auth token is expired.\"}}}");
}

void SocketSession::Tick(std::int64_t nowSeconds) {
    if (_auth && _auth->expiresAtSeconds > 0 && nowSeconds >= _auth->expiresAtSeconds) ExpireAuth();
}

void SocketSession::ListenTo(const Json& r, Json& body) {
    auto p = body.find("p");
    auto path = p != body.end() && p->is_string() ? ParsePath(p->get_ref<const std::string&>()) : std::nullopt;
    if (!path || path->size() > kMaxDepth) return Respond(r, "invalid_path", "\"Invalid path\"");
    std::int64_t tag = 0;
    Query query;
    Json queryObject;
    if (auto t = body.find("t"); t != body.end() && !t->is_null()) {
        // 0 is the key of a listen without a tag, so a client may not send it.
        if (!t->is_number_integer() || t->get<std::int64_t>() == 0) return Respond(r, "invalid_request", "\"Invalid tag\"");
        tag = t->get<std::int64_t>();
        if (auto q = body.find("q"); q != body.end()) queryObject = *q;
        auto parsed = ParseWireQuery(queryObject);
        if (auto* error = std::get_if<std::string>(&parsed)) return Respond(r, "invalid_query", Quoted(*error));
        query = std::get<Query>(std::move(parsed));
    }
    const AuthClaims* auth = CurrentAuth();
    const rules::QueryInfo info = ToQueryInfo(query);
    if (!_engine.CanRead(*path, auth, query.Active() ? &info : nullptr)) return Respond(r, "permission_denied", kDenied);

    auto key = std::pair(JoinPath(*path), tag);
    // A repeated listen with the same path and tag replaces the old one. The permission check
    // comes first, so a refused repeat leaves the old listen running.
    if (auto old = _listens.find(key); old != _listens.end()) {
        Detach(*old->second);
        _hub.Remove(old->second->sink.get());
        _listens.erase(old);
    }
    auto listen = std::make_unique<Listen>();
    listen->pathText = key.first;
    listen->path = *path;
    listen->tag = tag;
    listen->queryObject = std::move(queryObject);
    listen->sink = std::make_shared<ListenSink>(weak_from_this(), *listen);
    StreamRequest request;
    request.path = std::move(*path);
    request.query = std::move(query);
    request.queryInfo = info;
    if (auth) request.auth = *auth;
    const bool missingIndex = request.query.Active() && MissingIndex(_engine.Rules(), request.path, request.query);
    auto sink = listen->sink;
    // Registered before Open, so that a frame or a close arriving during Open finds its entry. The
    // sink is copied out first because listen is moved away here.
    _listens.emplace(std::move(key), std::move(listen));
    _hub.Open(std::move(sink), std::move(request));
    // Served all the same, filtered here; the client warns of the index.
    RespondLater(r, missingIndex ? "{\"w\":[\"no_index\"]}" : "{}");
}

void SocketSession::Unlisten(const Json& body) {
    auto p = body.find("p");
    auto path = p != body.end() && p->is_string() ? ParsePath(p->get_ref<const std::string&>()) : std::nullopt;
    if (!path) return;
    std::int64_t tag = 0;
    if (auto t = body.find("t"); t != body.end() && t->is_number_integer()) tag = t->get<std::int64_t>();
    auto it = _listens.find(std::pair(JoinPath(*path), tag));
    if (it == _listens.end()) return;
    Detach(*it->second);
    _hub.Remove(it->second->sink.get());
    _listens.erase(it);
}

void SocketSession::OnListenFrame(Listen& listen, const std::shared_ptr<const std::string>& frame) {
    auto parts = SplitFrame(*frame);
    if (!parts) return;
    if (parts->event == "put" || parts->event == "patch") {
        if (_closed || !_peer) return;
        // The shared text goes straight to the peer; Send would make a new string for each
        // listener and lose what the translator saves.
        if (auto message = _translator.DataMessage(frame, *parts, listen.pathText, listen.tag)) _peer->Send(message);
        return;
    }
    if (parts->event == "cancel") {
        // The data changed so that the listen may no longer be read.
        std::string revoke = "{\"t\":\"d\",\"d\":{\"a\":\"c\",\"b\":{\"p\":" + Quoted(listen.pathText);
        if (listen.tag != 0) revoke += ",\"q\":[" + listen.queryObject.dump() + "]";
        revoke += "}}}";
        Send(std::move(revoke));
    } else if (parts->event == "auth_revoked") {
        ExpireAuth();
    } else {
        return; // keep-alive: the socket has its own
    }
    // listen is freed inside this call and must not be touched after it.
    OnListenClosed(listen);
}

// The hub let the listen go (a cancel above), or a commit failed: then the
// client must not go on believing what it was sent.
void SocketSession::OnListenClosed(Listen& listen) {
    auto it = _listens.find(std::pair(listen.pathText, listen.tag));
    // A listen that was replaced under the same key must not take its successor down, hence the
    // address check.
    if (it == _listens.end() || it->second.get() != &listen) return;
    const bool failed = _engine.Failed();
    Detach(listen);
    _hub.Remove(listen.sink.get());
    _listens.erase(it);
    // _closed keeps the other listens, which may report the same failure, from closing the
    // connection again.
    if (failed && !_closed && _peer) {
        _peer->Close();
        _closed = true;
    }
}

void SocketSession::Get(const Json& r, Json& body) {
    auto p = body.find("p");
    auto path = p != body.end() && p->is_string() ? ParsePath(p->get_ref<const std::string&>()) : std::nullopt;
    if (!path || path->size() > kMaxDepth) return Respond(r, "invalid_path", "\"Invalid path\"");
    auto parsed = ParseWireQuery(body.contains("q") ? body["q"] : Json());
    if (auto* error = std::get_if<std::string>(&parsed)) return Respond(r, "invalid_query", Quoted(*error));
    const Query& query = std::get<Query>(parsed);
    const bool filtered = Filters(query);
    const rules::QueryInfo info = ToQueryInfo(query);
    if (!_engine.CanRead(*path, CurrentAuth(), filtered ? &info : nullptr)) return Respond(r, "permission_denied", kDenied);
    const Json* node = _engine.Data().Find(*path);
    std::string data;
    if (filtered) {
        Json result = RunQuery(node, query);
        if (result.empty()) data = "null";
        else AppendWire(result, data);
    } else if (node) {
        AppendWire(*node, data);
    } else {
        data = "null";
    }
    // Waits like a write: the data read may include changes not yet durable, and if their commit
    // fails the client gets "unavailable" instead.
    RespondLater(r, std::move(data));
}

void SocketSession::Put(const Json& r, const std::string& action, Json& body) {
    auto p = body.find("p");
    auto path = p != body.end() && p->is_string() ? ParsePath(p->get_ref<const std::string&>()) : std::nullopt;
    if (!path || path->size() > kMaxDepth) return Respond(r, "invalid_path", "\"Invalid path\"");
    if (auto h = body.find("h"); h != body.end() && action == "p") {
        // The hash is compared with the tree as it stands, and the write is made in this same call
        // on the database thread, so no other request comes between. An h that is not a string
        // counts as stale.
        if (!h->is_string() || *h != NodeHash(_engine.Data().Find(*path)))
            return Respond(r, "datastale", "\"The data changed since it was read\"");
    }
    Json value = body.contains("d") ? std::move(body["d"]) : Json();
    const std::int64_t now = _engine.Now();
    BuiltWrite built = action == "p" ? BuildSet(_engine.Data(), *path, std::move(value), now)
                                     : BuildUpdate(_engine.Data(), *path, std::move(value), now);
    if (auto* error = std::get_if<std::string>(&built)) return Respond(r, "invalid_data", Quoted(*error));
    WriteOp& op = std::get<WriteOp>(built);
    const AuthClaims* auth = CurrentAuth();
    if (op.entries.empty()) return RespondLater(r, "\"\"");
    // op is moved only when allowed, so the other branch still has it whole. There a refused write
    // is acknowledged without being made if it repeats what is stored.
    if (_engine.CanWrite(op, auth)) _engine.Write(std::move(op));
    else if (!_engine.RepeatsStored(op, auth)) return Respond(r, "permission_denied", kDenied);
    RespondLater(r, "\"\"");
}

void SocketSession::OnDisconnect(const Json& r, const std::string& action, Json& body) {
    auto p = body.find("p");
    auto path = p != body.end() && p->is_string() ? ParsePath(p->get_ref<const std::string&>()) : std::nullopt;
    if (!path || path->size() > kMaxDepth) return Respond(r, "invalid_path", "\"Invalid path\"");
    if (action == "oc") {
        // An oc at /a also drops a write queued for /a/b; one queued for the root stays.
        std::erase_if(_onDisconnect, [&](const DisconnectWrite& write) { return IsPrefix(*path, write.path); });
        return Respond(r, "ok", "\"\"");
    }
    Json value = body.contains("d") ? std::move(body["d"]) : Json();
    // Checked now, against the data as it is, and made when the connection ends.
    BuiltWrite built = action == "o" ? BuildSet(_engine.Data(), *path, value, _engine.Now())
                                     : BuildUpdate(_engine.Data(), *path, value, _engine.Now());
    if (auto* error = std::get_if<std::string>(&built)) return Respond(r, "invalid_data", Quoted(*error));
    const AuthClaims* auth = CurrentAuth();
    if (!_engine.CanWrite(std::get<WriteOp>(built), auth)) return Respond(r, "permission_denied", kDenied);
    // value was not moved into the builds above, so it is kept as received. The credential is
    // copied, so a later sign-in does not change whom this write is made for.
    _onDisconnect.push_back({action, std::move(*path), std::move(value), auth ? std::optional(*auth) : std::nullopt});
    Respond(r, "ok", "\"\"");
}

void SocketSession::RunOnDisconnect() {
    auto writes = std::move(_onDisconnect);
    _onDisconnect.clear();
    for (auto& write : writes) {
        // Asked before each write, since the engine may fail partway through the list.
        if (_engine.Failed()) return;
        // Built anew from the data of this moment, so it can fail or come out empty although it
        // passed when registered; then it is skipped and the rest go on.
        BuiltWrite built = write.action == "o" ? BuildSet(_engine.Data(), write.path, std::move(write.value), _engine.Now())
                                               : BuildUpdate(_engine.Data(), write.path, std::move(write.value), _engine.Now());
        auto* op = std::get_if<WriteOp>(&built);
        if (!op || op->entries.empty()) continue;
        // The rules are asked again, with the credential kept at registration.
        const AuthClaims* auth = write.auth ? &*write.auth : nullptr;
        if (!_engine.CanWrite(*op, auth)) {
            _engine.Log("database socket: an on-disconnect write to " + JoinPath(write.path) +
                        " is no longer allowed; not made");
            continue;
        }
        _engine.Write(std::move(*op));
    }
}

void SocketSession::End() {
    // When this side has closed already, Close is not repeated, but OnClosed still runs.
    if (_peer && !_closed) _peer->Close();
    OnClosed();
}

void SocketSession::OnClosed() {
    // The peer marks a session that has not ended: a second call, or one before Start, does
    // nothing. _closed cannot serve for this, as it may be set while the stored writes are still
    // to be made.
    if (!_peer) return;
    _closed = true;
    // Listens go before the stored writes, so these are not streamed back to a closed connection.
    for (auto& [key, listen] : _listens) {
        Detach(*listen);
        _hub.Remove(listen->sink.get());
    }
    _listens.clear();
    RunOnDisconnect();
    _peer.reset();
}

} // namespace backend::database
