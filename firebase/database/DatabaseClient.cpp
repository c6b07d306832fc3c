#include "firebase/database/DatabaseClient.h"

#include <algorithm>
#include <limits>
#include <map>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "firebase/FirebaseError.h"
#include "firebase/auth/AuthClient.h"
#include "firebase/database/JsonScan.h"
#include "firebase/database/NodeCache.h"
#include "firebase/internal/Replies.h"
#include "platform/http/EventStreamParser.h"
#include "platform/http/HttpClient.h"

namespace firebase::database {

using engine::json::Json;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

constexpr const char* kLogPrefix = "[DatabaseClient] ";
constexpr std::size_t kMaxErrorBody = 16 * 1024;
constexpr std::int64_t kAuthRetryWindowMs = 60 * 1000; // longer than the longest back-off

// "rooms/7" gives "7"; a path without a slash is its own key, and the root gives an empty key.
std::string LastSegment(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Null, objects and arrays are refused as values to compare with.
bool IsPrimitive(const Json& value) { return value.is_string() || value.is_number() || value.is_boolean(); }

// The server expects both values as JSON, hence dump() before the URL encoding: child "age" equal
// to 5 becomes orderBy=%22age%22&equalTo=5. The text is also part of a stream's key, so equal
// queries must produce equal text.
std::string QueryParameters(const DatabaseQuery& query) {
    if (!query.Active()) return "";
    return "orderBy=" + platform::UrlEncode(Json(query.OrderByChild).dump()) +
           "&equalTo=" + platform::UrlEncode(query.EqualTo.dump());
}

// The message of the database's error document {"error": "..."}.
std::string ServerMessage(const HttpResponse& response) {
    auto doc = firebase::detail::ParseObject(response.Body);
    if (doc) {
        auto error = doc->find("error");
        if (error != doc->end() && error->is_string()) return error->get<std::string>();
        // Accepts the form with an error object as well; an empty result tells the caller to
        // describe the status instead.
        if (error != doc->end() && error->is_object() && error->contains("message") && (*error)["message"].is_string())
            return (*error)["message"].get<std::string>();
    }
    return {};
}

// The message is tested before the status, because a 401 for a token problem would otherwise be
// reported as OperationNotAllowed.
ErrorCode StatusCode(long status, const std::string& message) {
    if (message == "Auth token is expired") return ErrorCode::UserTokenExpired;
    if (message == "Could not parse auth token.") return ErrorCode::InvalidUserToken;
    if (status == 401 || status == 403) return ErrorCode::OperationNotAllowed;
    if (status == 429) return ErrorCode::TooManyRequests;
    return ErrorCode::Failure;
}

engine::Failure StatusFailure(const std::string& what, const HttpResponse& response) {
    std::string message = ServerMessage(response);
    std::string text = what + ": " + (message.empty() ? firebase::detail::DescribeStatus(response)
                                                      : message + " (HTTP " + std::to_string(response.Status) + ")");
    return MakeFailure(StatusCode(response.Status, message), text);
}

// Completes a read's task with the snapshot its reply holds, or fails it.
// The reply's body becomes the snapshot's text without a copy.
std::function<void(HttpResponse&)> SnapshotReply(engine::TaskCompletionSource<DataSnapshot> source, std::string what,
                                                 std::string key) {
    return [source, what = std::move(what), key = std::move(key)](HttpResponse& response) mutable {
        if (response.NetworkFailed()) {
            source.SetFailure(firebase::detail::NetworkFailure(what, response));
        } else if (!response.IsSuccess()) {
            source.SetFailure(StatusFailure(what, response));
        } else {
            std::string error;
            auto snapshot = DataSnapshot::Parse(key, std::move(response.Body), &error);
            if (snapshot) source.SetResult(std::move(*snapshot));
            else source.SetFailure(MakeFailure(ErrorCode::Failure, what + ": the reply is not JSON (" + error + ")"));
        }
    };
}

// Status and exact text must both match; a plain refusal by the rules must not cause a token
// refresh.
bool TokenExpiredReply(const HttpResponse& response) {
    return (response.Status == 401 || response.Status == 403) && ServerMessage(response) == "Auth token is expired";
}

} // namespace

// --- one event stream and the listeners that share it ------------------------

struct ListenStream {
    // Connect sets WaitingForToken, Open sets Connecting, a 200 head sets Open and Retry sets
    // Backoff, from where Tick leads back to Connect. A failed stream has no state of its own: it
    // leaves the map.
    enum class State { WaitingForToken, Connecting, Open, Backoff };

    // The key in Impl::streams, path and query text together; Detach, Fail and the chunk handler
    // depend on it staying unchanged.
    std::string Key;
    std::string Path;
    std::string NodeKey; // the last segment of Path
    DatabaseQuery Query;
    // Weak, so a stream does not keep its listeners alive: when the caller drops the last
    // reference, the listener's destructor detaches it.
    std::vector<std::weak_ptr<NodeListener>> Listeners;
    std::vector<std::weak_ptr<NodeListener>> Joining; // hear the current value in the next frame
    // Survives reconnects: neither Connect nor Open clears it, so a node that arrives again is
    // applied on top of the last known value.
    detail::NodeCache Cache;
    platform::HttpStream Http;
    platform::EventStreamParser Parser;
    State Status = State::WaitingForToken;
    std::uint64_t Generation = 0; // grows with each connection; callbacks of older ones are ignored
    int Failures = 0;             // connections in a row that ended before delivering the node
    int AuthRetries = 0;          // tokens refused in a row, each within kAuthRetryWindowMs of the last
    std::int64_t LastAuthRetryMs = 0;
    std::int64_t RetryAtMs = 0;
    bool RefreshTokenFirst = false;
    // The token this connection was opened with; TokenChanged compares it with the current one.
    std::string Token;
    // 0 until the reply's head arrives, which lets Ended tell a refusal from a connection that
    // never got an answer.
    long HeadStatus = 0;
    std::string ErrorBody;
};

struct ChildObjectsRead;

struct DatabaseClient::Impl : NodeListener::Detacher, std::enable_shared_from_this<DatabaseClient::Impl> {
    FirebaseConfig config;
    engine::Scene* scene = nullptr;
    platform::HttpClient* http = nullptr;
    auth::AuthClient* auth = nullptr;
    Clock clock = SystemNowMs;
    std::map<std::string, std::shared_ptr<ListenStream>> streams;
    // The earliest time at which a stream may be due; the maximum means that none waits. It may be
    // too early, when a waiting stream was closed, but that costs one idle walk in Tick.
    std::int64_t nextDueMs = std::numeric_limits<std::int64_t>::max();
    engine::ListenerId tokenListener = 0;

    std::string Url(const std::string& path, const std::string& parameters, const std::string& token) const {
        std::string url = firebase::detail::JoinUrl(config.DatabaseUrl, firebase::detail::EncodePath(path) + ".json");
        std::string query = parameters;
        // An empty token means nobody is signed in, and the request then goes out without the auth
        // parameter.
        if (!token.empty()) query += (query.empty() ? "auth=" : "&auth=") + platform::UrlEncode(token);
        if (!query.empty()) url += "?" + query;
        return url;
    }

    // Reads a node's children as they arrive (DatabaseClient::ReadChildObjects).
    void ReadChildObjects(std::string path, std::string what, bool retried, std::shared_ptr<ChildObjectsRead> read);

    // Sends a request with the ID token; a reply that says the token expired
    // is answered by one refresh and a second try.
    void Request(HttpMethod method, std::string path, std::string parameters, std::string body, bool retried,
                 std::function<void(HttpResponse&)> done) {
        std::weak_ptr<Impl> weak = weak_from_this();
        firebase::detail::WithIdToken(
            auth, retried,
            [weak, method, path = std::move(path), parameters = std::move(parameters), body = std::move(body), retried,
             done = std::move(done)](const std::string& token) mutable {
                auto self = weak.lock();
                if (!self) {
                    HttpResponse closed;
                    closed.Error = "the database client was closed";
                    done(closed);
                    return;
                }
                HttpRequest request;
                request.Method = method;
                request.Url = self->Url(path, parameters, token);
                request.Body = body;
                if (method == HttpMethod::Put) request.Headers.emplace_back("Content-Type", "application/json");
                request.TimeoutSeconds = self->config.RequestTimeoutSeconds;
                bool signedIn = !token.empty();
                self->http->Start(std::move(request), [weak, method, path, parameters, body, retried, signedIn,
                                                       done](HttpResponse& response) mutable {
                    auto self = weak.lock();
                    if (self && !retried && signedIn && TokenExpiredReply(response)) {
                        self->Request(method, std::move(path), std::move(parameters), std::move(body), true,
                                      std::move(done));
                        return;
                    }
                    done(response);
                });
            });
    }

    // --- streams ---

    std::shared_ptr<ListenStream> StreamFor(const std::string& path, const DatabaseQuery& query) {
        // A plain listener of "rooms/7" has the key "rooms/7?", while one with a query has the
        // parameters after the question mark, so the two get separate streams.
        std::string key = path + "?" + QueryParameters(query);
        auto it = streams.find(key);
        if (it != streams.end()) return it->second;
        auto stream = std::make_shared<ListenStream>();
        stream->Key = key;
        stream->Path = path;
        stream->NodeKey = LastSegment(path);
        stream->Query = query;
        // The map holds the lasting strong reference; the callbacks made by Connect hold weak
        // ones, so erasing the entry is what ends a stream.
        streams.emplace(key, stream);
        Connect(stream, false);
        return stream;
    }

    void Connect(const std::shared_ptr<ListenStream>& stream, bool refreshToken) {
        // The old connection goes first, so a stream never has two. Raising Generation also
        // cancels a token request still under way from an earlier Connect.
        stream->Http.Close();
        stream->Status = ListenStream::State::WaitingForToken;
        std::uint64_t generation = ++stream->Generation;
        std::weak_ptr<Impl> weak = weak_from_this();
        std::weak_ptr<ListenStream> weakStream = stream;
        firebase::detail::WithIdToken(auth, refreshToken, [weak, weakStream, generation](const std::string& token) {
            auto self = weak.lock();
            auto stream = weakStream.lock();
            // The token may arrive after the stream was closed or connected anew; opening it then
            // would bring back a connection nobody tracks.
            if (!self || !stream || stream->Generation != generation) return;
            self->Open(stream, token);
        });
    }

    void Open(const std::shared_ptr<ListenStream>& stream, const std::string& token) {
        // Clears what belongs to one connection, including a half-read event in the parser.
        // Generation is not raised here, since Connect has just done so and checked it.
        stream->Status = ListenStream::State::Connecting;
        stream->Token = token;
        stream->HeadStatus = 0;
        stream->ErrorBody.clear();
        stream->Parser.Reset();
        std::uint64_t generation = stream->Generation;
        std::weak_ptr<Impl> weak = weak_from_this();
        std::weak_ptr<ListenStream> weakStream = stream;
        // Returns both references or neither, so the handlers test just the first. As strong
        // references they also keep the client's state and the stream alive while a handler runs,
        // even if a listener closes the stream from inside it.
        auto live = [weak, weakStream, generation]() -> std::pair<std::shared_ptr<Impl>, std::shared_ptr<ListenStream>> {
            auto self = weak.lock();
            auto stream = weakStream.lock();
            if (!self || !stream || stream->Generation != generation) return {};
            return {self, stream};
        };
        platform::StreamHandlers handlers;
        handlers.OnOpen = [live](const HttpResponse& head) {
            auto [self, stream] = live();
            if (!self) return;
            stream->HeadStatus = head.Status;
            if (head.Status == 200) stream->Status = ListenStream::State::Open;
        };
        handlers.OnChunk = [live](std::string_view chunk) {
            auto [self, stream] = live();
            if (!self) return;
            if (stream->HeadStatus != 200) {
                // A refusal's body comes in chunks like events do and is kept for the error
                // message. The size is tested before adding and a chunk is cut to 16 KiB, so the
                // text stays below 32 KiB.
                if (stream->ErrorBody.size() < kMaxErrorBody) stream->ErrorBody.append(chunk.substr(0, kMaxErrorBody));
                return;
            }
            std::uint64_t generation = stream->Generation;
            for (auto& event : stream->Parser.Feed(chunk)) {
                self->HandleEvent(stream, std::move(event));
                // An event can end the stream, reopen it or make the last listener stop. The
                // remaining events of this chunk then belong to a finished connection and must not
                // reach the cache.
                if (stream->Generation != generation || !self->streams.count(stream->Key)) return;
            }
        };
        handlers.OnEnd = [live](const HttpResponse& end) {
            auto [self, stream] = live();
            if (!self) return;
            self->Ended(stream, end);
        };
        HttpRequest request = HttpRequest::Get(Url(stream->Path, QueryParameters(stream->Query), token));
        request.Headers.emplace_back("Accept", "text/event-stream");
        request.TimeoutSeconds = config.RequestTimeoutSeconds;
        stream->Http = http->OpenStream(std::move(request), std::move(handlers), kStreamIdleSeconds);
    }

    void Ended(const std::shared_ptr<ListenStream>& stream, const HttpResponse& end) {
        // A head other than 200 is a refusal; 0 and 200 mean that the connection was lost, which
        // is handled at the end by backing off.
        if (stream->HeadStatus != 0 && stream->HeadStatus != 200) {
            // The body was already taken away chunk by chunk, so the refusal is put together from
            // the saved status and text before its message can be read.
            HttpResponse refused = end;
            refused.Status = stream->HeadStatus;
            refused.Body = stream->ErrorBody;
            std::string message = ServerMessage(refused);
            // Without a signed-in account there is nothing to refresh, and the reply falls through
            // to the statuses below, where 401 and 403 are final.
            if (message == "Auth token is expired" && auth && auth->IsSignedIn()) {
                Retry(stream, "the token expired", true, Again::AfterAuth);
                return;
            }
            long status = stream->HeadStatus;
            // Asking again with the same request would bring the same answer, so these end the
            // listeners. Others, such as 429 or 503, may pass and are tried again.
            if (status == 400 || status == 401 || status == 403 || status == 404) {
                Fail(stream, StatusFailure("listening to " + (stream->Path.empty() ? "/" : stream->Path), refused));
                return;
            }
            Retry(stream, firebase::detail::DescribeStatus(refused), false, Again::Backoff);
            return;
        }
        Retry(stream, end.NetworkFailed() ? end.Error : "the server closed the stream", false, Again::Backoff);
    }

    enum class Again {
        Now,      // in the next frame (a new token)
        AfterAuth, // a token refused: at once the first time, then backing off
        Backoff,  // a dropped or refused stream: 1 s, 2 s, 4 s ...
    };

    // Opens the stream again later; Failures counts the attempts since the
    // node last arrived whole.
    void Retry(const std::shared_ptr<ListenStream>& stream, const std::string& reason, bool refreshToken, Again when) {
        // Opens nothing itself and leaves the map of streams alone, which lets TokenChanged call
        // it while walking that map. Raising Generation silences the callbacks of the closed
        // connection. With Again::Now the delay stays 0 and neither counter moves.
        stream->Http.Close();
        ++stream->Generation;
        stream->Status = ListenStream::State::Backoff;
        stream->RefreshTokenFirst = refreshToken;
        double delay = 0;
        // Steps 1, 2, 3, 4 give 1, 2, 4, 8 seconds up to kMaxBackoffSeconds. The shift is limited
        // to 20 so that a long row of failures cannot overflow it.
        auto backoff = [](int step) { return std::min(kMaxBackoffSeconds, static_cast<double>(1LL << std::min(step - 1, 20))); };
        if (when == Again::AfterAuth) {
            // A token refused now and then (it expired) is replaced at once; a
            // server that keeps refusing fresh tokens is asked less and less often.
            std::int64_t now = clock();
            // The first refusal makes the counter 1 and the delay 0; a second within the window
            // makes it 2 and waits 1 s, a third 2 s. The window must be longer than the longest
            // pause, or the pause itself would reset the counter.
            if (now - stream->LastAuthRetryMs > kAuthRetryWindowMs) stream->AuthRetries = 0;
            stream->LastAuthRetryMs = now;
            if (++stream->AuthRetries > 1) delay = backoff(stream->AuthRetries - 1);
        } else if (when == Again::Backoff) {
            delay = backoff(++stream->Failures);
            engine::Debug::LogWarning(std::string(kLogPrefix) + "The stream of " +
                                      (stream->Path.empty() ? "/" : stream->Path) + " ended (" + reason +
                                      "); it reopens in " + std::to_string(static_cast<int>(delay)) + " s");
        }
        stream->RetryAtMs = clock() + static_cast<std::int64_t>(delay * 1000);
        // Moves the due time forward if needed; without this Tick would not look at the stream.
        nextDueMs = std::min(nextDueMs, stream->RetryAtMs);
    }

    void Fail(const std::shared_ptr<ListenStream>& stream, const engine::Failure& failure) {
        engine::Debug::LogError(std::string(kLogPrefix) + failure.Message);
        stream->Http.Close();
        ++stream->Generation;
        // Erased before the listeners are told. A handler that listens to the same path again then
        // gets a new stream, and one that stops another listener cannot change the lists walked
        // below, because Detach searches just the map.
        streams.erase(stream->Key);
        for (auto& weakListener : stream->Listeners) {
            if (auto listener = weakListener.lock()) {
                // An earlier handler may have stopped this listener. The locked reference keeps it
                // alive during its own OnFailure, even if the handler drops it.
                if (!listener->IsActive()) continue;
                listener->MarkStopped();
                listener->OnFailure.Invoke(failure);
            }
        }
        // Listeners still waiting for their first value must hear of the failure too, as they are
        // not yet in the other list.
        for (auto& weakListener : stream->Joining) {
            if (auto listener = weakListener.lock(); listener && listener->IsActive()) {
                listener->MarkStopped();
                listener->OnFailure.Invoke(failure);
            }
        }
        stream->Listeners.clear();
        stream->Joining.clear();
    }

    void Tick() {
        // The usual case in a frame: nothing waits, and not even the clock is read.
        if (nextDueMs == std::numeric_limits<std::int64_t>::max()) return;
        std::int64_t now = clock();
        if (now < nextDueMs) return;
        // Worked out anew from the streams that stay waiting. With due times 5000 and 9000 and now
        // at 5000, the first is collected and nextDueMs becomes 9000.
        nextDueMs = std::numeric_limits<std::int64_t>::max();
        std::vector<std::shared_ptr<ListenStream>> due;
        for (auto& [key, stream] : streams) {
            if (stream->Status != ListenStream::State::Backoff) continue;
            if (stream->RetryAtMs <= now) due.push_back(stream);
            else nextDueMs = std::min(nextDueMs, stream->RetryAtMs);
        }
        // Connecting happens after the walk, on strong references, so nothing it sets off can
        // disturb the loop over the map.
        for (auto& stream : due) Connect(stream, stream->RefreshTokenFirst);
    }

    // A new ID token (sign-in, refresh, sign-out): streams reopen with it.
    void TokenChanged() {
        const auth::User* user = auth ? auth->CurrentUser() : nullptr;
        std::string token = user ? user->IdToken : std::string();
        for (auto& [key, stream] : streams) {
            // Its token request is still running and will deliver a token by itself.
            if (stream->Status == ListenStream::State::WaitingForToken) continue;
            if (stream->Status == ListenStream::State::Backoff) {
                // The token has just been replaced, so the planned reopening needs no forced
                // refresh; its due time stays, or a token change would cut the back-off short.
                stream->RefreshTokenFirst = false;
                continue;
            }
            // After a sign-out the token is empty and differs as well, so the stream reopens
            // without one. An equal token leaves the connection alone.
            if (stream->Token != token) Retry(stream, "a new token", false, Again::Now);
        }
    }

    void HandleEvent(const std::shared_ptr<ListenStream>& stream, platform::ServerEvent event) {
        const std::string where = stream->Path.empty() ? "/" : stream->Path;
        if (event.Event == "keep-alive") return;
        // The server ends the listener for good, for instance when the rules no longer allow the
        // read, so there is no retry.
        if (event.Event == "cancel") {
            Fail(stream, MakeFailure(ErrorCode::OperationNotAllowed,
                                     "listening to " + where + ": the server cancelled the listener (Permission denied)"));
            return;
        }
        if (event.Event == "auth_revoked") {
            Retry(stream, "the token was revoked", true, Again::AfterAuth);
            return;
        }
        // Other event names are skipped, which leaves the stream running.
        if (event.Event != "put" && event.Event != "patch") return;

        std::string error;
        auto parsed = DataSnapshot::Parse("", std::move(event.Data), &error);
        // The data has the form {"path":"/a/b","data":...}, with the path relative to the listened
        // node. A missing path turns into a JSON null and fails the string test below.
        std::optional<DataSnapshot> path = parsed ? parsed->Child("path") : std::nullopt;
        Json pathValue = path ? path->Value() : Json();
        if (!parsed || !pathValue.is_string()) {
            engine::Debug::LogError(std::string(kLogPrefix) + "The stream of " + where + " sent an unreadable " +
                                    event.Event + " event" + (error.empty() ? "" : " (" + error + ")") +
                                    "; it reopens");
            // An event that cannot be applied would leave the cache behind the server; a new
            // connection brings the node whole again.
            Retry(stream, "an unreadable event", false, Again::Backoff);
            return;
        }
        // Parse drops null members, so for {"path":"/a","data":null} there is no child "data". The
        // snapshot without a value put in its place tells the cache that the node was removed.
        DataSnapshot data = parsed->Child("data").value_or(DataSnapshot("data"));
        std::vector<std::string> segments = detail::SplitPath(pathValue.get<std::string>());
        detail::NodeChanges changes =
            event.Event == "put" ? stream->Cache.Put(segments, data) : stream->Cache.Patch(segments, data);
        // An empty path is the listened node itself. Resetting the counter here and not at the 200
        // head keeps the pauses growing for a server that accepts connections but drops them
        // before sending the node.
        if (segments.empty() && event.Event == "put") stream->Failures = 0; // the node arrived whole
        Dispatch(stream, changes);
    }

    void Dispatch(const std::shared_ptr<ListenStream>& stream, const detail::NodeChanges& changes) {
        if (!changes.ValueChanged) return;
        // Works on a copy of strong references, since a handler may add or stop listeners and
        // thereby change the stream's list. IsActive() is asked again before every call, so a
        // listener stopped halfway hears nothing more.
        std::vector<std::shared_ptr<NodeListener>> listeners;
        for (auto& weakListener : stream->Listeners)
            if (auto listener = weakListener.lock()) listeners.push_back(std::move(listener));
        auto each = [&](auto member, const DataSnapshot& snapshot) {
            for (auto& listener : listeners)
                if (listener->IsActive()) ((*listener).*member).Invoke(snapshot);
        };
        // Listeners hear removals, then additions, then changes, and the whole value last.
        for (const auto& child : changes.Removed) each(&NodeListener::OnChildRemoved, child);
        for (const auto& child : changes.Added) each(&NodeListener::OnChildAdded, child);
        for (const auto& child : changes.Changed) each(&NodeListener::OnChildChanged, child);
        bool wantsValue = std::any_of(listeners.begin(), listeners.end(), [](const auto& l) {
            return l->IsActive() && !l->OnValue.Empty();
        });
        // The whole value is taken from the cache just when an active listener has a handler for
        // it. This is decided after the child events, whose handlers may have changed that.
        if (wantsValue) each(&NodeListener::OnValue, stream->Cache.Value(stream->NodeKey));
    }

    void Detach(NodeListener* listener) override {
        // An expired reference counts as gone because Detach is also reached from the listener's
        // destructor, when its weak references can no longer be locked and the pointer comparison
        // would not find it.
        auto gone = [listener](const std::weak_ptr<NodeListener>& w) {
            auto live = w.lock();
            return !live || live.get() == listener;
        };
        for (auto it = streams.begin(); it != streams.end(); ++it) {
            ListenStream& stream = *it->second;
            std::size_t before = stream.Listeners.size() + stream.Joining.size();
            std::erase_if(stream.Listeners, gone);
            std::erase_if(stream.Joining, gone);
            // Both lists kept their size, so the listener is not here and the search goes on.
            if (stream.Listeners.size() + stream.Joining.size() == before) continue;
            // The last listener closes the stream. A joining one counts as well, or the stream
            // would close under it before it has heard its value. The return right after matters:
            // the erased iterator must not be advanced.
            if (stream.Listeners.empty() && stream.Joining.empty()) {
                stream.Http.Close();
                ++stream.Generation;
                streams.erase(it);
            }
            return;
        }
    }
};

// --- NodeListener -------------------------------------------------------------

NodeListener::~NodeListener() { Stop(); }

// May be called repeatedly, and the destructor calls it too. The flag drops before Detach, and if
// the client is already gone there is nothing to leave.
void NodeListener::Stop() {
    if (!_active) return;
    _active = false;
    if (auto owner = _owner.lock()) owner->Detach(this);
}

// --- DatabaseClient -------------------------------------------------------------

DatabaseClient::DatabaseClient(FirebaseConfig config, engine::Scene& scene, auth::AuthClient* auth)
    : _impl(std::make_shared<Impl>()) {
    _impl->config = std::move(config);
    _impl->scene = &scene;
    _impl->http = &platform::HttpClient::ForScene(scene);
    _impl->auth = auth;
    std::weak_ptr<Impl> weak = _impl;
    // Returning false ends the per-frame call once the client is destroyed.
    firebase::detail::EveryFrame(scene, [weak] {
        auto self = weak.lock();
        if (!self) return false;
        self->Tick();
        return true;
    });
    // Without an AuthClient there are no token changes to follow.
    if (auth) {
        _impl->tokenListener = auth->OnIdTokenChanged.AddListener([weak] {
            if (auto self = weak.lock()) self->TokenChanged();
        });
    }
}

DatabaseClient::~DatabaseClient() {
    // Reaches into the AuthClient, so that object must outlive this one whenever it was given.
    if (_impl->auth) _impl->auth->OnIdTokenChanged.RemoveListener(_impl->tokenListener);
    for (auto& [key, stream] : _impl->streams) {
        stream->Http.Close();
        // Uses MarkStopped and not Stop(), which would come back through Detach and change the
        // lists during this walk. OnFailure is not fired.
        for (auto* list : {&stream->Listeners, &stream->Joining})
            for (auto& weakListener : *list)
                if (auto listener = weakListener.lock()) listener->MarkStopped();
    }
    // Done explicitly because a callback that is running can hold Impl for longer than this
    // destructor.
    _impl->streams.clear();
}

// One read of a node's children as they arrive.
struct ChildObjectsRead {
    explicit ChildObjectsRead(ChildStream::ChildVisit onChild) : Stream(std::move(onChild)) {}
    ChildStream Stream;
    engine::TaskCompletionSource<bool> Source;
    platform::HttpStream Http;
    long Status = 0;
    std::string ErrorBody; // of a reply with an error status
    bool Ended = false;
};

void DatabaseClient::Impl::ReadChildObjects(std::string path, std::string what, bool retried, std::shared_ptr<ChildObjectsRead> read) {
    std::weak_ptr<Impl> weak = weak_from_this();
    firebase::detail::WithIdToken(auth, retried, [weak, path = std::move(path), what = std::move(what), retried, read](const std::string& token) {
        auto self = weak.lock();
        if (!self) {
            HttpResponse closed;
            closed.Error = "the database client was closed";
            read->Source.SetFailure(firebase::detail::NetworkFailure(what, closed));
            return;
        }
        HttpRequest request = HttpRequest::Get(self->Url(path, "", token));
        request.TimeoutSeconds = self->config.RequestTimeoutSeconds;
        const bool signedIn = !token.empty();
        platform::StreamHandlers handlers;
        handlers.OnOpen = [read](const HttpResponse& head) { read->Status = head.Status; };
        handlers.OnChunk = [read](std::string_view chunk) {
            if (read->Ended) return;
            if (read->Status < 200 || read->Status >= 300) {
                if (read->ErrorBody.size() < kMaxErrorBody) read->ErrorBody.append(chunk.substr(0, kMaxErrorBody));
                return;
            }
            if (read->Stream.Feed(chunk)) return;
            read->Ended = true;
            read->Http.Close();
            read->Source.SetResult(false);
        };
        handlers.OnEnd = [weak, path, what, retried, signedIn, read](const HttpResponse& end) {
            if (read->Ended) return;
            read->Ended = true;
            HttpResponse response = end;
            response.Body = std::move(read->ErrorBody);
            if (response.NetworkFailed()) {
                read->Source.SetFailure(firebase::detail::NetworkFailure(what, response));
            } else if (!response.IsSuccess()) {
                auto self = weak.lock();
                if (self && !retried && signedIn && TokenExpiredReply(response)) {
                    read->Ended = false;
                    read->Status = 0;
                    read->ErrorBody.clear();
                    self->ReadChildObjects(path, what, true, read);
                    return;
                }
                read->Source.SetFailure(StatusFailure(what, response));
            } else {
                read->Source.SetResult(read->Stream.Finish());
            }
        };
        read->Http = self->http->StartChunked(std::move(request), std::move(handlers));
    });
}

engine::Task<bool> DatabaseClient::ReadChildObjects(std::string_view path, ChildStream::ChildVisit onChild) {
    std::string trimmed = firebase::detail::TrimSlashes(path);
    std::string what = "reading " + (trimmed.empty() ? std::string("/") : trimmed);
    auto read = std::make_shared<ChildObjectsRead>(std::move(onChild));
    auto task = read->Source.GetTask();
    _impl->ReadChildObjects(std::move(trimmed), std::move(what), false, std::move(read));
    return task;
}

engine::Task<DataSnapshot> DatabaseClient::Get(std::string_view path) {
    engine::TaskCompletionSource<DataSnapshot> source;
    std::string trimmed = firebase::detail::TrimSlashes(path);
    std::string what = "reading " + (trimmed.empty() ? std::string("/") : trimmed);
    // The source is copied into the reply handler, which completes the task returned here.
    _impl->Request(HttpMethod::Get, trimmed, "", "", false,
                   SnapshotReply(source, what, LastSegment(trimmed)));
    return source.GetTask();
}

namespace {

std::function<void(const HttpResponse&)> WriteDone(engine::TaskCompletionSource<> source, std::string what) {
    // The body of a successful reply is not looked at; the writes ask for print=silent and expect
    // none.
    return [source, what = std::move(what)](const HttpResponse& response) mutable {
        if (response.NetworkFailed()) source.SetFailure(firebase::detail::NetworkFailure(what, response));
        else if (!response.IsSuccess()) source.SetFailure(StatusFailure(what, response));
        else source.SetResult();
    };
}

} // namespace

// A JSON null is written as the text "null", which the database takes as removing the node.
engine::Task<> DatabaseClient::Set(std::string_view path, const Json& value) {
    return SetRawJson(path, value.dump());
}

engine::Task<> DatabaseClient::SetRawJson(std::string_view path, std::string json) {
    std::string trimmed = firebase::detail::TrimSlashes(path);
    std::string what = "writing " + (trimmed.empty() ? std::string("/") : trimmed);
    detail::JsonSpan span;
    std::string error;
    // Checked before anything is sent, so bad text gives a task that has already failed and no
    // request. The members are of no interest here, hence the null pointer.
    if (!detail::ScanJson(json, span, nullptr, &error))
        return engine::Task<>::FromFailure(MakeFailure(ErrorCode::Failure, what + ": the value is not JSON (" + error + ")"));
    engine::TaskCompletionSource<> source;
    _impl->Request(HttpMethod::Put, trimmed, "print=silent", std::move(json), false, WriteDone(source, what));
    return source.GetTask();
}

engine::Task<> DatabaseClient::Remove(std::string_view path) {
    std::string trimmed = firebase::detail::TrimSlashes(path);
    std::string what = "removing " + (trimmed.empty() ? std::string("/") : trimmed);
    engine::TaskCompletionSource<> source;
    _impl->Request(HttpMethod::Delete, trimmed, "print=silent", "", false, WriteDone(source, what));
    return source.GetTask();
}

engine::Task<DataSnapshot> DatabaseClient::Query(std::string_view path, const DatabaseQuery& query) {
    std::string trimmed = firebase::detail::TrimSlashes(path);
    std::string what = "querying " + (trimmed.empty() ? std::string("/") : trimmed);
    // An inactive query is an error here, whereas Listen takes it as listening to the whole node.
    if (!query.Active() || !IsPrimitive(query.EqualTo))
        return engine::Task<DataSnapshot>::FromFailure(
            MakeFailure(ErrorCode::Failure, what + ": a query needs a child to order by and a string, number or "
                                                   "boolean to equal"));
    engine::TaskCompletionSource<DataSnapshot> source;
    // The snapshot holds the matching children but carries the key of the queried node.
    _impl->Request(HttpMethod::Get, trimmed, QueryParameters(query), "", false,
                   SnapshotReply(source, what, LastSegment(trimmed)));
    return source.GetTask();
}

std::shared_ptr<NodeListener> DatabaseClient::Listen(std::string_view path, const DatabaseQuery& query) {
    std::string trimmed = firebase::detail::TrimSlashes(path);
    // The caller gets the only lasting reference: the stream keeps a weak one, so dropping the
    // result ends the listening.
    auto listener = std::make_shared<NodeListener>(trimmed, std::weak_ptr<NodeListener::Detacher>(_impl));
    if (query.Active() && !IsPrimitive(query.EqualTo)) {
        engine::Debug::LogError(std::string(kLogPrefix) + "A listener of " + trimmed +
                                " needs a string, number or boolean to equal; it is not started");
        // The caller still gets an object, never null, but one that is already stopped; the error
        // goes to the log and OnFailure is not fired.
        listener->MarkStopped();
        return listener;
    }
    auto stream = _impl->StreamFor(trimmed, query);
    // With nothing cached yet, the node's first arrival serves this listener together with the
    // others.
    if (!stream->Cache.Loaded()) {
        stream->Listeners.push_back(listener);
        return listener;
    }
    // A listener joining an open stream first hears the value the others
    // have, in the next frame, and then what follows it.
    std::weak_ptr<NodeListener> weakListener = listener;
    std::weak_ptr<Impl> weak = _impl;
    // In this list the listener keeps the stream open and hears of a failure, but Dispatch passes
    // it by, so it gets no change before its first value.
    stream->Joining.push_back(listener);
    engine::PostToMainThread([weak, weakListener, trimmed, query] {
        auto self = weak.lock();
        auto listener = weakListener.lock();
        if (!self || !listener || !listener->IsActive()) return;
        auto stream = self->StreamFor(trimmed, query); // the same one, or a new one if it closed meanwhile
        // Leaves the joining list before entering the other one, and clears out expired entries on
        // the way.
        std::erase_if(stream->Joining, [&](const auto& w) { return w.expired() || w.lock() == listener; });
        stream->Listeners.push_back(listener);
        // The value is the one cached now, so changes since the call to Listen are included.
        // Existing children are not announced through OnChildAdded.
        if (stream->Cache.Loaded()) listener->OnValue.Invoke(stream->Cache.Value(stream->NodeKey));
    });
    return listener;
}

// Counts streams, not listeners: two listeners of one path and query count once, and a stream
// waiting to reopen is included.
std::size_t DatabaseClient::StreamCount() const { return _impl->streams.size(); }

const FirebaseConfig& DatabaseClient::Config() const { return _impl->config; }

// Affects later decisions; due times already set were worked out with the former clock and stay as
// they are.
void DatabaseClient::SetClock(Clock clock) { _impl->clock = std::move(clock); }

} // namespace firebase::database
