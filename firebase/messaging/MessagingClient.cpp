#include "firebase/messaging/MessagingClient.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/log/Debug.h"
#include "firebase/FirebaseError.h"
#include "firebase/auth/AuthClient.h"
#include "firebase/internal/Replies.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/http/EventStreamParser.h"
#include "platform/http/HttpClient.h"

namespace firebase::messaging {

namespace {

constexpr const char* kLogPrefix = "[MessagingClient] ";
constexpr std::size_t kMaxErrorBody = 4096;

using platform::HttpRequest;
using platform::HttpResponse;

std::string Text(const engine::json::Json& value) {
    return value.is_string() ? value.get<std::string>() : value.is_null() ? std::string() : value.dump();
}

} // namespace

struct MessagingClient::Impl : std::enable_shared_from_this<Impl> {
    enum class State { Idle, Registering, Connecting, Open, Backoff };

    FirebaseConfig config;
    platform::HttpClient* http = nullptr;
    auth::AuthClient* auth = nullptr;
    Clock clock = SystemNowMs;
    std::string privateFolder;
    std::string installationId;
    MessagingClient* owner = nullptr;

    std::string token;
    std::int64_t lastSeq = 0;
    bool started = false;
    bool noticeKeptToken = false;
    State state = State::Idle;
    bool registerNext = false; // the next attempt registers (no usable token)
    int failures = 0;
    int connections = 0;
    std::int64_t retryAtMs = 0;
    std::uint64_t generation = 0;
    platform::HttpStream stream;
    platform::EventStreamParser parser;
    long headStatus = 0;
    std::string errorBody;
    std::vector<engine::TaskCompletionSource<std::string>> refreshWaiters;

    std::string TokenFile() const {
        return privateFolder.empty() ? std::string() : platform::Paths::Join(privateFolder, kTokenFileName);
    }

    void Load() {
        const std::string file = TokenFile();
        if (file.empty()) return;
        auto content = platform::Files::ReadFile(file);
        if (!content.Ok() || !content.Exists) return;
        auto kept = detail::ParseObject(content.Text());
        if (!kept || kept->value("installationId", "") != installationId) return;
        token = kept->value("token", "");
        const auto seq = kept->find("lastSeq");
        lastSeq = seq != kept->end() && seq->is_number_integer() ? seq->get<std::int64_t>() : 0;
    }

    void Save() const {
        const std::string file = TokenFile();
        if (file.empty()) return;
        if (auto made = platform::Files::CreatePrivateFolder(privateFolder); !made.Ok()) {
            engine::Debug::LogWarning(std::string(kLogPrefix) + "The token cannot be kept: " + made.Message);
            return;
        }
        engine::json::Json kept = {{"installationId", installationId}, {"token", token}, {"lastSeq", lastSeq}};
        auto written = platform::Files::WriteFile(file, kept.dump(), platform::FileAccess::OwnerOnly);
        if (!written.Ok()) engine::Debug::LogWarning(std::string(kLogPrefix) + "The token cannot be kept: " + written.Message);
    }

    void NotifyToken() {
        noticeKeptToken = false;
        if (owner && !token.empty()) owner->OnTokenReceived.Invoke(token);
    }

    std::string Url(const std::string& rest) const { return detail::JoinUrl(config.PushUrl, rest); }

    void Register(bool refresh) {
        stream.Close();
        const std::uint64_t attempt = ++generation;
        state = State::Registering;
        engine::json::Json body = {{"installationId", installationId}, {"refresh", refresh}};
        HttpRequest request = HttpRequest::Post(Url("register?key=" + platform::UrlEncode(config.ApiKey)), body.dump(),
                                                "application/json");
        request.TimeoutSeconds = config.RequestTimeoutSeconds;
        std::weak_ptr<Impl> weak = weak_from_this();
        http->Start(std::move(request), [weak, attempt, refresh](const HttpResponse& response) {
            auto self = weak.lock();
            if (!self || self->generation != attempt) return;
            self->Registered(response, refresh);
        });
    }

    void Registered(const HttpResponse& response, bool refresh) {
        auto reply = response.IsSuccess() ? detail::ParseObject(response.Body) : std::nullopt;
        const std::string fresh = reply ? Text(reply->value("token", engine::json::Json())) : std::string();
        if (fresh.empty()) {
            const std::string why = response.NetworkFailed() ? response.Error : detail::DescribeStatus(response);
            if (refresh) {
                auto waiters = std::move(refreshWaiters);
                refreshWaiters.clear();
                for (auto& waiter : waiters)
                    waiter.SetFailure(response.NetworkFailed() ? detail::NetworkFailure("refreshing the push token", response)
                                                               : MakeFailure(ErrorCode::Failure, "refreshing the push token: " + why));
            }
            // A token kept from before still receives while the service is away.
            registerNext = token.empty() || refresh;
            Backoff("the registration failed (" + why + ")");
            return;
        }
        registerNext = false;
        if (fresh != token) {
            // The kept token is told first even when this answer beats the first frame.
            if (noticeKeptToken) NotifyToken();
            token = fresh;
            lastSeq = 0;
            Save();
            NotifyToken();
        }
        auto waiters = std::move(refreshWaiters);
        refreshWaiters.clear();
        for (auto& waiter : waiters) waiter.SetResult(token);
        Connect();
    }

    void Connect() {
        stream.Close();
        const std::uint64_t attempt = ++generation;
        state = State::Connecting;
        headStatus = 0;
        errorBody.clear();
        parser.Reset();
        std::weak_ptr<Impl> weak = weak_from_this();
        auto live = [weak, attempt]() -> std::shared_ptr<Impl> {
            auto self = weak.lock();
            return self && self->generation == attempt ? self : nullptr;
        };
        platform::StreamHandlers handlers;
        handlers.OnOpen = [live](const HttpResponse& head) {
            if (auto self = live()) self->headStatus = head.Status;
        };
        handlers.OnChunk = [live, attempt](std::string_view chunk) {
            auto self = live();
            if (!self) return;
            if (self->headStatus != 200) {
                if (self->errorBody.size() < kMaxErrorBody) self->errorBody.append(chunk.substr(0, kMaxErrorBody));
                return;
            }
            for (auto& event : self->parser.Feed(chunk)) {
                self->HandleEvent(event);
                if (self->generation != attempt) return;
            }
        };
        handlers.OnEnd = [live](const HttpResponse& end) {
            if (auto self = live()) self->Ended(end);
        };
        std::string rest = "stream?token=" + platform::UrlEncode(token);
        if (lastSeq > 0) rest += "&after=" + std::to_string(lastSeq);
        HttpRequest request = HttpRequest::Get(Url(rest));
        request.Headers.emplace_back("Accept", "text/event-stream");
        request.TimeoutSeconds = config.RequestTimeoutSeconds;
        stream = http->OpenStream(std::move(request), std::move(handlers), kStreamIdleSeconds);
    }

    void Ended(const HttpResponse& end) {
        if (headStatus == 400 || headStatus == 404) {
            // The service no longer knows the token (its data was reset, or
            // another run of this installation refreshed it): ask again.
            engine::Debug::LogWarning(std::string(kLogPrefix) + "The push service does not know this device's token; registering again");
            registerNext = true;
            if (failures == 0) {
                ++failures;
                Register(false);
            } else {
                Backoff("the token was refused");
            }
            return;
        }
        std::string why = end.NetworkFailed() ? end.Error
                          : headStatus != 0 && headStatus != 200
                              ? "HTTP " + std::to_string(headStatus) + " " + detail::Excerpt(errorBody)
                              : "the server closed the stream";
        Backoff(why);
    }

    void Backoff(const std::string& reason) {
        stream.Close();
        ++generation;
        state = State::Backoff;
        const int step = ++failures;
        const double delay = std::min(kMaxBackoffSeconds, static_cast<double>(1LL << std::min(step - 1, 20)));
        engine::Debug::LogWarning(std::string(kLogPrefix) + "The push stream is down (" + reason + "); it reopens in " +
                                  std::to_string(static_cast<int>(delay)) + " s");
        retryAtMs = clock() + static_cast<std::int64_t>(delay * 1000);
    }

    void HandleEvent(const platform::ServerEvent& event) {
        if (event.Event == "open") {
            state = State::Open;
            failures = 0;
            ++connections;
        } else if (event.Event == "message") {
            Received(event);
        } else if (event.Event == "revoked") {
            // This installation's token was refreshed: the new one comes with a registration.
            Register(false);
        } else if (event.Event == "replaced" || event.Event == "cancel") {
            Backoff(event.Event == "replaced" ? "another stream of this device took over" : "the server ended it");
        }
    }

    void Received(const platform::ServerEvent& event) {
        std::int64_t seq = 0;
        try {
            seq = event.Id.empty() ? 0 : std::stoll(event.Id);
        } catch (const std::exception&) {
            seq = 0;
        }
        if (seq != 0 && seq <= lastSeq) return; // seen already
        auto body = detail::ParseObject(event.Data);
        if (!body) {
            engine::Debug::LogWarning(std::string(kLogPrefix) + "An unreadable push was dropped: " + detail::Excerpt(event.Data));
            return;
        }
        PushMessage message;
        message.MessageId = Text(body->value("message_id", engine::json::Json()));
        message.From = Text(body->value("from", engine::json::Json()));
        if (auto data = body->find("data"); data != body->end() && data->is_object())
            for (const auto& [key, value] : data->items()) message.Data[key] = Text(value);
        if (seq != 0) {
            lastSeq = seq;
            Save();
        }
        if (owner) owner->OnMessageReceived.Invoke(message);
    }

    void Tick() {
        if (noticeKeptToken) NotifyToken();
        if (state != State::Backoff || clock() < retryAtMs) return;
        if (registerNext || token.empty()) Register(false);
        else Connect();
    }
};

MessagingClient::MessagingClient(FirebaseConfig config, engine::Scene& scene, auth::AuthClient* auth,
                                 std::string privateFolder, std::string installationId)
    : _impl(std::make_shared<Impl>()) {
    _impl->config = std::move(config);
    _impl->http = &platform::HttpClient::ForScene(scene);
    _impl->auth = auth;
    _impl->privateFolder = std::move(privateFolder);
    _impl->installationId = std::move(installationId);
    _impl->owner = this;
    std::weak_ptr<Impl> weak = _impl;
    detail::EveryFrame(scene, [weak] {
        auto self = weak.lock();
        if (!self) return false;
        self->Tick();
        return true;
    });
}

MessagingClient::~MessagingClient() {
    _impl->owner = nullptr;
    _impl->stream.Close();
    ++_impl->generation;
}

void MessagingClient::Start() {
    if (_impl->started) return;
    _impl->started = true;
    _impl->Load();
    _impl->noticeKeptToken = !_impl->token.empty();
    _impl->Register(false);
}

engine::Task<std::string> MessagingClient::RefreshToken() {
    engine::TaskCompletionSource<std::string> source;
    _impl->refreshWaiters.push_back(source);
    _impl->started = true;
    _impl->Register(true);
    return source.GetTask();
}

const std::string& MessagingClient::Token() const { return _impl->token; }

engine::Task<bool> MessagingClient::RequestPermission() {
    // A desktop shows what it likes: there is nobody to ask.
    return engine::TaskFromResult(true);
}

engine::Task<platform::HttpResponse> MessagingClient::Send(std::string messageJson, std::string serverKey) {
    engine::TaskCompletionSource<HttpResponse> source;
    std::weak_ptr<Impl> weak = _impl;
    auto post = [weak, source, messageJson = std::move(messageJson)](const std::string& authorization) mutable {
        auto self = weak.lock();
        if (!self) {
            source.SetCanceled();
            return;
        }
        HttpRequest request = HttpRequest::Post(self->config.MessagingUrl, std::move(messageJson), "application/json");
        request.Headers.emplace_back("Authorization", authorization);
        request.TimeoutSeconds = self->config.RequestTimeoutSeconds;
        self->http->Start(std::move(request), [source](const HttpResponse& response) mutable {
            if (response.NetworkFailed()) source.SetFailure(detail::NetworkFailure("sending a push message", response));
            else source.SetResult(response);
        });
    };
    if (!serverKey.empty()) {
        post("key=" + serverKey);
    } else {
        detail::WithIdToken(_impl->auth, false, [post, source](const std::string& idToken) mutable {
            if (idToken.empty()) source.SetFailure(MakeFailure(ErrorCode::NoSignedInUser, "sending a push message needs a signed-in account or a server key"));
            else post("Bearer " + idToken);
        });
    }
    return source.GetTask();
}

bool MessagingClient::IsConnected() const { return _impl->state == Impl::State::Open; }

int MessagingClient::Connections() const { return _impl->connections; }

const FirebaseConfig& MessagingClient::Config() const { return _impl->config; }

void MessagingClient::SetClock(Clock clock) { _impl->clock = std::move(clock); }

} // namespace firebase::messaging
