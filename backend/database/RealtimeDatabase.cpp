/*
 * Serves REST calls, event streams, socket sessions and in-process admin calls over one engine.
 * REST and streams go through Prepare, which turns a request into a Target, and then through the
 * permission and index checks. REST and admin results are built at once but delivered through the
 * engine's After, which says whether the writes so far are durable. Writes come back through the
 * observer set in the constructor, which drops cached text and then feeds the streams and the
 * listener.
 */
#include "backend/database/RealtimeDatabase.h"

#include <algorithm>
#include <map>

#include "backend/database/ETag.h"
#include "backend/database/PushId.h"
#include "backend/database/Query.h"
#include "backend/database/QueryRules.h"
#include "backend/database/socket/SocketSessions.h"

namespace backend::database {

namespace {

const char* kBadData = "Invalid data; couldn't parse JSON object, array, or value.";
const char* kBadPatch = "Invalid data; couldn't parse JSON object. Are you sending a JSON object with valid key names?";

const std::string kTooDeepPath = "Invalid path: more than " + std::to_string(kMaxDepth) + " levels deep";
const std::string kTooDeepData = "Invalid data; it would lie more than " + std::to_string(kMaxDepth) + " levels deep";

const std::string kTooManyKeys = "Invalid data; a patch may set at most " + std::to_string(kMaxPatchKeys) + " keys";

// Used both when the engine has already failed and when a finished response turns out to rest on
// writes that did not become durable.
HttpResponse Unavailable() {
    return DatabaseError(503, "The database could not store the last writes and refuses requests; restart the backend.");
}

// The conditional-request headers of a REST call.
struct Conditions {
    bool wantETag = false;                 // "X-Firebase-ETag: true"
    const std::string* ifMatch = nullptr;     // PUT and DELETE: apply only over this ETag
    const std::string* ifNoneMatch = nullptr; // GET: 304 while the value has this ETag

    // The members are pointers obtained from the request, not copies, so the object must not
    // outlive it.
    explicit Conditions(const HttpRequest& request)
        : ifMatch(request.Header("if-match")), ifNoneMatch(request.Header("if-none-match")) {
        const std::string* asked = request.Header("x-firebase-etag");
        wantETag = asked && *asked == "true";
    }
};

void AddETag(HttpResponse& response, std::string etag) { response.headers.emplace_back("ETag", std::move(etag)); }

} // namespace

// Keeps the compact wire text of large nodes by path. totalBytes must equal the summed sizes of
// the entries, so whatever adds or removes an entry adjusts it too.
struct RealtimeDatabase::WireCache {
    static constexpr std::size_t kMinBytes = 256 * 1024;     // smaller nodes are quick to write out
    static constexpr std::size_t kMaxTotalBytes = 128u << 20;
    std::map<DbPath, std::shared_ptr<const std::string>> entries;
    std::size_t totalBytes = 0;

    void Invalidate(const WriteOp& op) {
        for (auto it = entries.begin(); it != entries.end();) {
            bool touched = false;
            // Each entry is tested under its full path, so an update at the root that sets only
            // a/x leaves a cached /b alone.
            for (const auto& [relative, value] : op.entries) {
                DbPath full = op.path;
                full.insert(full.end(), relative.begin(), relative.end());
                // Both directions count. A write to /a/b changes the text of /a, and a write to /a
                // replaces /a/b; a cached /a/c is untouched by the first.
                if (IsPrefix(it->first, full) || IsPrefix(full, it->first)) {
                    touched = true;
                    break;
                }
            }
            if (touched) {
                totalBytes -= it->second->size();
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Expects a path that has no entry yet, as Read has after a failed lookup. Overwriting an
    // entry would count the old size as well as the new.
    void Store(const DbPath& path, const std::string& wire) {
        if (wire.size() < kMinBytes) return;
        // Makes room by dropping everything rather than choosing entries, so no record of use is
        // needed.
        if (totalBytes + wire.size() > kMaxTotalBytes) {
            entries.clear();
            totalBytes = 0;
        }
        entries[path] = std::make_shared<const std::string>(wire);
        totalBytes += wire.size();
    }
};

// What Prepare learned from a request. Auth returns a pointer into this object, or null for a
// request without a token, so the target must outlive its use.
struct RealtimeDatabase::Target {
    DbPath path;
    RequestOptions options;
    rules::QueryInfo queryInfo;
    std::optional<AuthClaims> auth;
    const AuthClaims* Auth() const { return auth ? &*auth : nullptr; }
};

RealtimeDatabase::RealtimeDatabase(EngineOptions options)
    : _wireCache(std::make_unique<WireCache>()),
      _engine(std::make_unique<Engine>(std::move(options))),
      _streams(std::make_unique<StreamHub>(*_engine)),
      _pushIds(std::make_unique<PushIdGenerator>()),
      _sockets(std::make_unique<SocketSessions>(*_engine, *_streams)) {
    _engine->SetWriteObserver([this](const WriteOp& op) {
        // The cache goes first, so a read made by a stream or the listener in response to the
        // write cannot get the old text.
        _wireCache->Invalidate(op);
        _streams->OnWrite(op);
        if (_writeListener) _writeListener(op);
    });
}

// The verifier is not owned and must stay alive while requests are handled. Without one, a request
// that carries a token is refused, while one without a token still goes on unauthenticated.
void RealtimeDatabase::SetVerifier(const IdTokenVerifier* verifier) {
    _verifier = verifier;
    _sockets->SetVerifier(verifier);
}

RealtimeDatabase::~RealtimeDatabase() {
    _sockets.reset(); // their on-disconnect writes go in before the streams close
    _streams->CloseAll();
    // The observer captures this, so it is removed before the members go. It stays in place until
    // here so that the writes of closing sockets still reach the cache and the streams.
    _engine->SetWriteObserver(nullptr);
}

// Returns the error reply, or nothing once target is filled in. After an error the target may be
// partly filled and must not be used. Access rules are not consulted here; the callers do that.
std::optional<HttpResponse> RealtimeDatabase::Prepare(const HttpRequest& request, Target& target) {
    if (_engine->Failed()) return Unavailable();
    const std::string& raw = request.path;
    constexpr std::string_view suffix = ".json";
    // The length test comes first because a shorter path would make the subtraction wrap.
    // "/users/a.json" leaves "/users/a", and "/.json" leaves the root.
    if (raw.size() < suffix.size() || raw.compare(raw.size() - suffix.size(), suffix.size(), suffix) != 0)
        return DatabaseError(404, "Not Found: database paths end with .json");
    auto path = ParsePath(std::string_view(raw).substr(0, raw.size() - suffix.size()));
    if (!path) return DatabaseError(400, "Invalid path: Invalid token in path");
    if (path->size() > kMaxDepth) return DatabaseError(400, kTooDeepPath);
    target.path = std::move(*path);

    auto parsed = ParseRequestOptions(request.query);
    if (auto* error = std::get_if<std::string>(&parsed)) return DatabaseError(400, *error);
    target.options = std::get<RequestOptions>(std::move(parsed));
    target.queryInfo = ToQueryInfo(target.options.query);

    // A request without a token goes on unauthenticated, but one with a bad token is refused, not
    // treated as if it had none.
    if (const std::string* token = request.Query("auth")) {
        IdTokenState state = _verifier ? _verifier->Inspect(*token) : IdTokenState::Invalid;
        if (state == IdTokenState::Expired) return DatabaseError(401, "Auth token is expired");
        // Verify is reached only in the Valid state, which a null verifier cannot produce. A token
        // that passes Inspect but yields no claims is still refused.
        std::optional<AuthClaims> claims = state == IdTokenState::Valid ? _verifier->Verify(*token) : std::nullopt;
        if (!claims) return DatabaseError(401, "Could not parse auth token.");
        target.auth = std::move(claims);
    }
    return std::nullopt;
}

namespace {

// The 400 reply to a query on a child without ".indexOn", as the hosted
// service words it; nothing when the index exists.
std::optional<HttpResponse> CheckIndex(const Engine& engine, const DbPath& path, const Query& query) {
    auto needed = MissingIndex(engine.Rules(), path, query);
    if (!needed) return std::nullopt;
    return DatabaseError(400, "Index not defined, add \".indexOn\": \"" + *needed + "\", for path \"" + JoinPath(path) +
                                  "\", to the rules");
}

} // namespace

// Runs the checks that need no body and discards the target; Handle prepares the request again. An
// empty result does not mean that access is granted.
std::optional<HttpResponse> RealtimeDatabase::Screen(const HttpRequest& head) {
    Target target;
    return Prepare(head, target);
}

void RealtimeDatabase::Handle(const HttpRequest& request, Reply reply) {
    Target target;
    if (auto error = Prepare(request, target)) return reply(std::move(*error));

    std::string method = request.method;
    if (method == "POST") {
        // Only a POST can be overridden, and the name is compared as written. A POST overridden to
        // GET is answered as a read.
        if (const std::string* override = request.Header("x-http-method-override")) method = *override;
    }
    if (method == "GET") return Read(request, target, std::move(reply));
    if (method == "PUT" || method == "POST" || method == "PATCH" || method == "DELETE")
        return Write(request, method, target, std::move(reply));
    reply(DatabaseError(405, "Method not allowed"));
}

// Builds the response from the tree as it stands now but sends it through After, so a client does
// not see a value whose write could still fail to be stored.
void RealtimeDatabase::Read(const HttpRequest& request, const Target& target, Reply reply) {
    const Query& query = target.options.query;
    // Permission is checked before the index, so a caller without access learns nothing about the
    // rules. The query details are passed only when there is a query.
    if (!_engine->CanRead(target.path, target.Auth(), query.Active() ? &target.queryInfo : nullptr))
        return reply(DatabaseError(401, "Permission denied"));
    if (auto error = CheckIndex(*_engine, target.path, query)) return reply(std::move(*error));

    HttpResponse response;
    const Conditions conditions(request);
    if (conditions.wantETag || conditions.ifNoneMatch) {
        // The tag names the value this read answers: a query's result, the node's shallow form, or the node.
        const Json* node = _engine->Data().Find(target.path);
        std::string etag;
        if (query.Active()) {
            Json result = RunQuery(node, query);
            etag = ETagOf(&result);
        } else if (target.options.shallow && node) {
            Json shallow = Shallow(*node);
            etag = ETagOf(&shallow);
        } else {
            // Also taken for a shallow read of a missing node, where node is null and the tag
            // stands for the absent value.
            etag = ETagOf(node);
        }
        // The tag is sent with the 304 as well, but the body is left out and the content type
        // cleared.
        if (conditions.ifNoneMatch && *conditions.ifNoneMatch == etag) {
            response.status = 304;
            response.contentType.clear();
        }
        AddETag(response, std::move(etag));
    }
    // Tested before the print mode, so that print=silent does not turn an unchanged value into a
    // 204.
    if (response.status == 304) {
        // Unchanged: no body.
    } else if (target.options.print == PrintMode::Silent) {
        response.status = 204;
        response.contentType.clear();
    } else {
        const Json* node = _engine->Data().Find(target.path);
        const int indent = target.options.print == PrintMode::Pretty ? 2 : 0;
        if (query.Active()) {
            AppendWire(RunQuery(node, query), response.body, indent);
        } else if (target.options.shallow) {
            if (node) AppendWire(Shallow(*node), response.body, indent);
            else response.body = "null";
        } else if (node && indent == 0) {
            // The cache is keyed by path alone, so just the full compact form may go in or come
            // out. Query results, shallow and pretty output take other branches.
            auto cached = _wireCache->entries.find(target.path);
            if (cached != _wireCache->entries.end()) {
                response.body = *cached->second;
            } else {
                AppendWire(*node, response.body);
                _wireCache->Store(target.path, response.body);
            }
        } else if (node) {
            AppendWire(*node, response.body, indent);
        } else {
            response.body = "null";
        }
    }
    // The lambda is mutable because it moves the captured response out. A read gets the 503 too
    // when the writes it may have seen were not stored.
    _engine->After([reply = std::move(reply), response = std::move(response)](bool durable) mutable {
        reply(durable ? std::move(response) : Unavailable());
    });
}

// Builds the operation, checks the rules, then the ETag condition, and only then hands the
// operation to the engine. A refusal at any of these steps therefore leaves the tree as it was.
void RealtimeDatabase::Write(const HttpRequest& request, const std::string& method, const Target& target, Reply reply) {
    // One time for the whole request: the timestamps filled in by Normalize and the time part of a
    // push id agree.
    const std::int64_t now = _engine->Now();
    WriteOp op;
    std::string echo;
    if (method == "DELETE") {
        // Setting null is the deletion, because the stored form has no null members.
        op = WriteOp::Set(target.path, Json());
        echo = "null";
    } else {
        // Levels left below the target for the value (a push id takes one).
        const std::size_t used = target.path.size() + (method == "POST" ? 1 : 0);
        // A POST to a target already at kMaxDepth uses one level more than allowed; the comparison
        // keeps the unsigned subtraction from wrapping to a huge number.
        const std::size_t room = used < kMaxDepth ? kMaxDepth - used : 0;
        // Measured on the text before parsing, because the functions that later walk the value are
        // recursive.
        if (NestingDepth(request.body, room) > room) return reply(DatabaseError(400, kTooDeepData));
        Json body = Json::parse(request.body, nullptr, false);
        if (body.is_discarded()) return reply(DatabaseError(400, method == "PATCH" ? kBadPatch : kBadData));
        if (method == "PATCH") {
            if (!body.is_object()) return reply(DatabaseError(400, kBadPatch));
            if (body.size() > kMaxPatchKeys) return reply(DatabaseError(400, kTooManyKeys));
            std::vector<std::pair<DbPath, Json>> entries;
            for (auto& [key, value] : body.get_ref<Json::object_t&>()) {
                // A key may itself be a path such as "a/b". An empty one is refused, since it
                // would name the target itself.
                auto relative = ParsePath(key);
                if (!relative || relative->empty()) return reply(DatabaseError(400, kBadPatch));
                // The key's levels count too: with room for 3, "a/b" uses 2 and leaves one for its
                // value. The check on the whole body sees such a key as a single level.
                if (relative->size() + NestingDepth(value) > room) return reply(DatabaseError(400, kTooDeepData));
                if (Normalize(value, now) != NormalizeResult::Ok) return reply(DatabaseError(400, kBadPatch));
                entries.emplace_back(std::move(*relative), value);
            }
            // Keys such as "a" and "a/b" in one patch would both decide what lies at a/b, so the
            // patch is refused as a whole.
            if (auto overlap = FindAncestorPair(entries))
                return reply(DatabaseError(400, "Invalid data; path " + JoinPath(entries[overlap->first].first) +
                                                    " is an ancestor of " + JoinPath(entries[overlap->second].first)));
            // Written from the normalized entries, so the client sees resolved timestamps instead
            // of placeholders. It has to be done before the entries are moved into the operation.
            echo = "{";
            for (const auto& [relative, value] : entries) {
                if (echo.size() > 1) echo += ',';
                // substr drops the leading slash of the joined path, and dump adds the quotes and
                // escapes.
                echo += Json(JoinPath(relative).substr(1)).dump();
                echo += ':';
                AppendWire(value, echo);
            }
            echo += '}';
            op = WriteOp::Update(target.path, std::move(entries));
        } else {
            // A plain text search, made before Normalize replaces the placeholders. A match inside
            // an ordinary string merely means that the received text is not passed on.
            const bool serverValues = request.body.find(".sv") != std::string::npos;
            if (Normalize(body, now) != NormalizeResult::Ok) return reply(DatabaseError(400, kBadData));
            DbPath path = target.path;
            if (method == "POST") {
                std::string name = _pushIds->Next(now);
                echo = "{\"name\":\"" + name + "\"}";
                path.push_back(std::move(name));
            } else if (target.options.print != PrintMode::Silent) {
                // Has to precede the move of body below. In silent mode echo stays empty, which
                // the response code allows for.
                echo = ToWire(body);
            }
            op = WriteOp::Set(std::move(path), std::move(body));
            // Left unset when the body may hold a server value: the text would still say {".sv":
            // "timestamp"} while the operation holds the milliseconds.
            if (!serverValues) op.receivedText = request.body;
        }
    }
    const bool allowed = _engine->CanWrite(op, target.Auth());
    // A write the rules refuse can still succeed if the engine finds that it repeats what is
    // stored. It is then answered like the original but not handed to the engine again.
    if (!allowed && !_engine->RepeatsStored(op, target.Auth())) return reply(DatabaseError(401, "Permission denied"));
    const Conditions conditions(request);
    const bool conditional = conditions.ifMatch && (method == "PUT" || method == "DELETE");
    // Checked after permission, so a caller who may not write gets a 401 and no hint whether the
    // tag matched. If-Match on POST and PATCH has no effect.
    if (conditional) {
        const Json* current = _engine->Data().Find(target.path);
        std::string etag = ETagOf(current);
        if (etag != *conditions.ifMatch) return reply(PreconditionFailed(target, current, std::move(etag)));
    }
    if (allowed) _engine->Write(std::move(op));
    // A repeat is answered once what it repeats is durable, like the write itself.
    HttpResponse response;
    // Taken after the write, so it names the new value. For a POST it is the tag of the target
    // node, not of the child just created.
    if (conditional || conditions.wantETag) AddETag(response, ETagOf(_engine->Data().Find(target.path)));
    // Must come before the pretty branch, which parses echo: after a silent PUT echo is empty and
    // would not parse.
    if (target.options.print == PrintMode::Silent) {
        response.status = 204;
        response.contentType.clear();
    } else if (target.options.print == PrintMode::Pretty) {
        response.body = Json::parse(echo).dump(2);
    } else {
        response.body = std::move(echo);
    }
    _engine->After([reply = std::move(reply), response = std::move(response)](bool durable) mutable {
        reply(durable ? std::move(response) : Unavailable());
    });
}

HttpResponse RealtimeDatabase::PreconditionFailed(const Target& target, const Json* current, std::string etag) const {
    // The current value and its tag let the writer retry; a writer that may
    // not read the node learns neither.
    if (!_engine->CanRead(target.path, target.Auth(), nullptr))
        return DatabaseError(412, "Precondition failed: the node changed since its ETag was read");
    // The caller computed the tag from this same current value, so body and tag belong together.
    HttpResponse response = HttpResponse::Json(412, current ? ToWire(*current) : std::string("null"));
    AddETag(response, std::move(etag));
    return response;
}

// makeSink is called only when all checks have passed, so until then refuse can still answer with
// an ordinary HTTP response.
void RealtimeDatabase::OpenStream(const HttpRequest& request, const std::function<std::shared_ptr<StreamSink>()>& makeSink,
                                  const Reply& refuse) {
    Target target;
    if (auto error = Prepare(request, target)) return refuse(std::move(*error));
    const Query& query = target.options.query;
    if (!_engine->CanRead(target.path, target.Auth(), query.Active() ? &target.queryInfo : nullptr))
        return refuse(DatabaseError(401, "Permission denied"));
    if (auto error = CheckIndex(*_engine, target.path, query)) return refuse(std::move(*error));

    StreamRequest stream;
    // The target is taken apart only here because the checks above still read its path, query and
    // claims.
    stream.path = std::move(target.path);
    stream.query = std::move(target.options.query);
    stream.queryInfo = std::move(target.queryInfo);
    stream.auth = std::move(target.auth);
    _streams->Open(makeSink(), std::move(stream));
}

void RealtimeDatabase::OpenSocket(const HttpRequest& request,
                                  const std::function<std::shared_ptr<SocketPeer>(SocketReceiver)>& start,
                                  const Reply& refuse) {
    if (_engine->Failed()) return refuse(Unavailable());
    std::string upgrade = request.Header("upgrade") ? *request.Header("upgrade") : std::string();
    // The header is compared without regard to case. The cast is needed because tolower is
    // undefined for negative char values.
    for (char& c : upgrade) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (upgrade != "websocket")
        return refuse(DatabaseError(400, "The database's socket protocol needs a WebSocket upgrade"));
    const std::string* host = request.Header("host");
    auto session = _sockets->Create(host ? *host : std::string());
    // The callbacks hold the session weakly, so a connection cannot keep it alive; a message or
    // close that arrives after the session is gone does nothing.
    std::weak_ptr<SocketSession> weak = session;
    SocketReceiver receiver;
    receiver.onMessage = [weak](std::string message) {
        if (auto alive = weak.lock()) alive->OnText(message);
    };
    receiver.onClosed = [this, weak] {
        if (auto alive = weak.lock()) _sockets->Closed(alive.get());
    };
    auto peer = start(std::move(receiver));
    // No connection came about, so the session created above is taken back out. It has to exist
    // before start, since the callbacks refer to it.
    if (!peer) return _sockets->Closed(session.get());
    session->Start(std::move(peer));
}

// No access rules apply. The value is copied now, so later writes do not change what done receives
// once durability is known.
void RealtimeDatabase::AdminRead(const DbPath& path, std::function<void(bool, Json)> done) {
    Json value = _engine->Data().Get(path);
    _engine->After([done = std::move(done), value = std::move(value)](bool durable) mutable {
        done(durable, std::move(value));
    });
}

// Skips the access rules but not the stored form. A refusal calls done before this returns;
// otherwise done is handed to After.
void RealtimeDatabase::AdminWrite(WriteOp op, std::function<void(bool)> done) {
    if (_engine->Failed()) return done(false);
    const std::int64_t now = _engine->Now();
    // All entries are normalized before anything is written, so one invalid key refuses the whole
    // operation instead of leaving half of it applied.
    for (auto& entry : op.entries) {
        if (Normalize(entry.second, now) != NormalizeResult::Ok) return done(false);
    }
    _engine->Write(std::move(op));
    _engine->After(std::move(done));
}

} // namespace backend::database
