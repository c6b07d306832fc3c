#include "firebase/auth/AuthClient.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "firebase/FirebaseError.h"
#include "firebase/auth/AuthErrorMapping.h"
#include "firebase/auth/IdTokenClaims.h"
#include "firebase/internal/Replies.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/http/HttpClient.h"

namespace firebase::auth {

using engine::json::Json;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

constexpr const char* kLogPrefix = "[AuthClient] ";
constexpr double kFirstRetrySeconds = 5;
constexpr double kMaxRetrySeconds = 60;

// A missing key, a null and a value of another type all read as an empty string, so callers test
// for emptiness alone.
std::string Text(const Json& doc, const char* key) {
    auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// expiresIn is a text of seconds ("3600"); a number is read too.
std::int64_t Seconds(const Json& doc, const char* key, std::int64_t fallback) {
    auto it = doc.find(key);
    if (it == doc.end()) return fallback;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_string()) {
        try {
            std::size_t used = 0;
            // The whole text must be a positive number: "3600" gives 3600, while "3600s" stops
            // after 4 of 5 characters and falls back, as do "0" and "-5". Text that is no number,
            // or is out of range, makes stoll throw and falls back too.
            long long value = std::stoll(it->get<std::string>(), &used);
            if (used == it->get_ref<const std::string&>().size() && value > 0) return value;
        } catch (const std::exception&) {
        }
    }
    return fallback;
}

// These codes mean that the kept refresh token will not work again, so the session is dropped. Any
// other failure leaves the account signed in or its file in place for another try.
bool EndsTheSession(ErrorCode code) {
    return code == ErrorCode::InvalidUserToken || code == ErrorCode::UserNotFound || code == ErrorCode::UserDisabled ||
           code == ErrorCode::UserTokenExpired;
}

engine::Failure BadReply(const std::string& what, const HttpResponse& response) {
    return MakeFailure(ErrorCode::Failure, what + ": the accounts service answered with an unreadable reply (" +
                                               firebase::detail::DescribeStatus(response) + ")");
}

} // namespace

struct AuthClient::Impl : std::enable_shared_from_this<AuthClient::Impl> {
    // Set to null by the AuthClient destructor, which tells a notification still waiting to run
    // that there is nobody left to notify.
    AuthClient* owner = nullptr;
    FirebaseConfig config;
    platform::HttpClient* http = nullptr;
    std::string folder;
    Clock clock = SystemNowMs;
    std::optional<User> user;
    // Set while a token request is in flight. Tick starts no second request then, and GetIdToken
    // hands out this same task.
    std::optional<engine::Task<std::string>> refreshing;
    // Holds back Tick only; a caller of GetIdToken starts a new refresh without waiting for it.
    std::int64_t retryAtMs = 0; // after a failed refresh
    double retrySeconds = 0;

    std::string SessionFile() const {
        // An empty folder yields an empty path, which turns off saving, forgetting and restoring
        // alike.
        return folder.empty() ? std::string() : platform::Paths::Join(folder, kSessionFileName);
    }

    std::string AccountsUrl(const std::string& method) const {
        return firebase::detail::JoinUrl(config.AuthUrl, "accounts:" + method) + "?key=" +
               platform::UrlEncode(config.ApiKey);
    }

    std::string TokenUrl() const { return config.SecureTokenUrl + "?key=" + platform::UrlEncode(config.ApiKey); }

    void Send(HttpRequest request, std::function<void(const HttpResponse&)> done) {
        request.TimeoutSeconds = config.RequestTimeoutSeconds;
        http->Start(std::move(request), std::move(done));
    }

    void PostJson(const std::string& url, const Json& body, std::function<void(const HttpResponse&)> done) {
        Send(HttpRequest::Post(url, body.dump(), "application/json"), std::move(done));
    }

    // Notifications run in the task step, before the continuations of the task that caused them.
    void Notify(bool stateChanged) {
        std::weak_ptr<Impl> weak = weak_from_this();
        engine::PostToMainThread([weak, stateChanged] {
            auto self = weak.lock();
            if (!self || !self->owner) return;
            AuthClient* client = self->owner;
            if (stateChanged) client->OnStateChanged.Invoke();
            // A state handler may destroy the client, which clears owner, so it is checked again
            // before the second event is touched.
            if (self->owner == client) client->OnIdTokenChanged.Invoke();
        });
    }

    void SaveSession() {
        std::string file = SessionFile();
        if (file.empty() || !user) return;
        // The ID token is left out, as it is short-lived and Restore gets a new one with the
        // refresh token. The file is readable by its owner only because the refresh token is
        // enough to resume the session.
        Json doc = {{"uid", user->Uid}, {"email", user->Email}, {"refreshToken", user->RefreshToken}};
        auto status = platform::Files::WriteFile(file, doc.dump(), platform::FileAccess::OwnerOnly);
        // A failed write is only logged: the account stays signed in for this run but may not be
        // restored in the next.
        if (!status.Ok())
            engine::Debug::LogError(std::string(kLogPrefix) + "The signed-in account could not be kept: " + status.Message);
    }

    void ForgetSession() {
        std::string file = SessionFile();
        if (file.empty()) return;
        auto status = platform::Files::RemoveFile(file);
        if (!status.Ok()) engine::Debug::LogError(std::string(kLogPrefix) + status.Message);
    }

    // The user is set before SaveSession, which reads it. Dropping the refreshing task and the
    // retry wait keeps a former account's refresh from delaying one for the new account.
    void SignedIn(User signedIn) {
        user = std::move(signedIn);
        refreshing.reset();
        retryAtMs = 0;
        retrySeconds = 0;
        SaveSession();
        Notify(true);
    }

    void SignOut() {
        refreshing.reset();
        // Runs even when nobody is signed in, so that a session kept from an earlier run, but not
        // yet restored, is forgotten as well. Listeners are told only if there was a user.
        ForgetSession();
        if (!user) return;
        user.reset();
        Notify(true);
    }

    // The account of a sign-up or sign-in reply.
    std::optional<User> UserFromReply(const Json& reply) const {
        User out;
        out.Uid = Text(reply, "localId");
        out.IdToken = Text(reply, "idToken");
        out.RefreshToken = Text(reply, "refreshToken");
        // All three are required: without the uid, late replies could not be matched to the
        // account, and without the tokens no call or refresh could be made.
        if (out.Uid.empty() || out.IdToken.empty() || out.RefreshToken.empty()) return std::nullopt;
        out.Email = Text(reply, "email");
        out.DisplayName = Text(reply, "displayName");
        auto claims = ReadIdTokenClaims(out.IdToken);
        // The reply's own flag wins; the claim inside the ID token is used only when the reply has
        // no boolean there.
        auto verified = reply.find("emailVerified");
        if (verified != reply.end() && verified->is_boolean()) out.EmailVerified = verified->get<bool>();
        else if (claims) out.EmailVerified = claims->EmailVerified;
        // Expiry is counted on the local clock in milliseconds: "3600" received at 1,000,000 gives
        // 4,600,000.
        out.IdTokenExpiresAtMs = clock() + Seconds(reply, "expiresIn", 3600) * 1000;
        return out;
    }

    engine::Task<User> PasswordCall(const std::string& method, const std::string& email, const std::string& password) {
        return SignInCall(method, {{"email", email}, {"password", password}, {"returnSecureToken", true}});
    }

    // A call whose reply signs an account in (or, with the current account's
    // token in the body, gives it new tokens).
    engine::Task<User> SignInCall(const std::string& method, Json body) {
        engine::TaskCompletionSource<User> source;
        std::weak_ptr<Impl> weak = weak_from_this();
        PostJson(AccountsUrl(method), body, [weak, source, method](const HttpResponse& response) mutable {
            auto self = weak.lock();
            if (!self) {
                source.SetCanceled();
                return;
            }
            if (!response.IsSuccess()) {
                source.SetFailure(AuthFailure(response));
                return;
            }
            auto reply = firebase::detail::ParseObject(response.Body);
            // The address belongs to an account that the provider is not linked to.
            if (reply && reply->value("needConfirmation", false)) {
                source.SetFailure(MakeFailure(ErrorCode::AccountExistsWithDifferentCredentials,
                                              "An account already exists with the same email address but different "
                                              "sign-in credentials. Sign in using a provider associated with this "
                                              "email address."));
                return;
            }
            auto signedIn = reply ? self->UserFromReply(*reply) : std::nullopt;
            if (!signedIn) {
                source.SetFailure(BadReply(method, response));
                return;
            }
            signedIn->IsNewUser = reply->value("isNewUser", false);
            self->SignedIn(*signedIn);
            source.SetResult(*self->user);
        });
        return source.GetTask();
    }

    // Trades the refresh token for a new ID token.
    engine::Task<std::string> Refresh() {
        engine::TaskCompletionSource<std::string> source;
        // Stored before the request starts, so that later callers join this refresh instead of
        // sending their own.
        refreshing = source.GetTask();
        std::weak_ptr<Impl> weak = weak_from_this();
        // Remembered to recognise a reply that arrives after a sign-out or a change of account.
        std::string uid = user->Uid;
        platform::FormFields form = {{"grant_type", "refresh_token"}, {"refresh_token", user->RefreshToken}};
        Send(HttpRequest::PostForm(TokenUrl(), form), [weak, source, uid](const HttpResponse& response) mutable {
            auto self = weak.lock();
            if (!self) {
                source.SetCanceled();
                return;
            }
            // The refreshing task is left alone here, because by now it may belong to a refresh
            // for another account.
            if (!self->user || self->user->Uid != uid) {
                source.SetFailure(MakeFailure(ErrorCode::NoSignedInUser, "the account was signed out"));
                return;
            }
            self->refreshing.reset();
            auto reply = response.IsSuccess() ? firebase::detail::ParseObject(response.Body) : std::nullopt;
            std::string idToken = reply ? Text(*reply, "id_token") : std::string();
            // Both spellings of the field names are accepted, for this value and for those below.
            if (reply && idToken.empty()) idToken = Text(*reply, "idToken");
            if (response.IsSuccess() && !idToken.empty()) {
                std::string refreshToken = Text(*reply, "refresh_token");
                if (refreshToken.empty()) refreshToken = Text(*reply, "refreshToken");
                std::int64_t lifetime = Seconds(*reply, reply->contains("expires_in") ? "expires_in" : "expiresIn", 3600);
                User& user = *self->user;
                user.IdToken = idToken;
                // A reply without a refresh token leaves the current one in use.
                if (!refreshToken.empty()) user.RefreshToken = refreshToken;
                user.IdTokenExpiresAtMs = self->clock() + lifetime * 1000;
                if (auto claims = ReadIdTokenClaims(idToken)) {
                    user.EmailVerified = claims->EmailVerified;
                    if (!claims->Email.empty()) user.Email = claims->Email;
                }
                self->retryAtMs = 0;
                self->retrySeconds = 0;
                // The refresh token or email may have changed, so the file is written again. Only
                // the token event is raised, since the account is the same.
                self->SaveSession();
                self->Notify(false);
                source.SetResult(idToken);
                return;
            }
            // A success status can still lead here when the body has no usable ID token; it then
            // counts as an unreadable reply and is retried.
            engine::Failure failure = response.IsSuccess() ? BadReply("refreshing the token", response) : AuthFailure(response);
            if (!response.NetworkFailed() && failure.Code && EndsTheSession(static_cast<ErrorCode>(*failure.Code))) {
                engine::Debug::LogWarning(std::string(kLogPrefix) + "The session ended: " + failure.Message);
                self->SignOut();
            } else {
                // Successive failures wait 5, 10, 20, 40 and then 60 s, as 80 is capped. The old
                // ID token stays in place meanwhile.
                self->retrySeconds = self->retrySeconds == 0 ? kFirstRetrySeconds
                                                             : std::min(kMaxRetrySeconds, self->retrySeconds * 2);
                self->retryAtMs = self->clock() + static_cast<std::int64_t>(self->retrySeconds * 1000);
                engine::Debug::LogWarning(std::string(kLogPrefix) + "The token could not be refreshed (" +
                                          failure.Message + "); trying again in " +
                                          std::to_string(static_cast<int>(self->retrySeconds)) + " s");
            }
            source.SetFailure(std::move(failure));
        });
        return source.GetTask();
    }

    bool NeedsRefresh() const {
        // True from kRefreshMarginSeconds before expiry, so a token is replaced while it is still
        // valid. A token expiring at 4,600,000 is due once the clock reaches that number less the
        // margin in milliseconds.
        return user && clock() >= user->IdTokenExpiresAtMs - static_cast<std::int64_t>(kRefreshMarginSeconds * 1000);
    }

    void Tick() {
        if (!user || refreshing) return;
        if (!NeedsRefresh() || clock() < retryAtMs) return;
        // The returned task can be ignored, as the reply handler itself updates the state, logs
        // failures and sets the next try.
        Refresh();
    }

    // Sends body (with the current ID token as "idToken") to an accounts method.
    void WithToken(std::function<void(const std::string& token)> then, std::function<void(engine::Failure)> fail) {
        // Exactly one of then and fail is called: fail at once when nobody is signed in, otherwise
        // one of them when the token task ends.
        if (!user) {
            fail(MakeFailure(ErrorCode::NoSignedInUser, "nobody is signed in"));
            return;
        }
        owner->GetIdToken(false).ContinueWith([then = std::move(then), fail = std::move(fail)](engine::Task<std::string> task) {
            // The last of the flattened failures is passed on, so the caller sees its error code
            // rather than a wrapper.
            if (task.IsCompletedSuccessfully()) then(task.Result());
            else if (task.IsFaulted()) fail(task.Exception()->Flatten().empty() ? MakeFailure(ErrorCode::Failure, "no token")
                                                                              : task.Exception()->Flatten().back());
            else fail(MakeFailure(ErrorCode::Cancelled, "cancelled"));
        });
    }
};

AuthClient::AuthClient(FirebaseConfig config, engine::Scene& scene, std::string privateDataFolder)
    : _impl(std::make_shared<Impl>()) {
    _impl->owner = this;
    _impl->config = std::move(config);
    _impl->http = &platform::HttpClient::ForScene(scene);
    _impl->folder = std::move(privateDataFolder);
    std::weak_ptr<Impl> weak = _impl;
    // Weak for the same reason as in the reply handlers: the frame loop must not keep the state
    // alive once the client is destroyed.
    firebase::detail::EveryFrame(scene, [weak] {
        auto self = weak.lock();
        if (!self) return false;
        self->Tick();
        return true;
    });
}

AuthClient::~AuthClient() { _impl->owner = nullptr; }

engine::Task<User> AuthClient::SignUp(const std::string& email, const std::string& password) {
    return _impl->PasswordCall("signUp", email, password);
}

engine::Task<User> AuthClient::SignInWithPassword(const std::string& email, const std::string& password) {
    return _impl->PasswordCall("signInWithPassword", email, password);
}

engine::Task<User> AuthClient::SignInWithIdp(const std::string& providerId, const std::string& accessToken,
                                             const std::string& tokenSecret) {
    platform::FormFields credential = {{"access_token", accessToken}};
    if (!tokenSecret.empty()) credential.emplace_back("oauth_token_secret", tokenSecret);
    credential.emplace_back("providerId", providerId);
    return _impl->SignInCall("signInWithIdp", {{"requestUri", "http://localhost"},
                                               {"postBody", platform::FormEncode(credential)},
                                               {"returnSecureToken", true},
                                               {"returnIdpCredential", true}});
}

engine::Task<User> AuthClient::UpdatePassword(const std::string& password) {
    engine::TaskCompletionSource<User> source;
    std::weak_ptr<Impl> weak = _impl;
    _impl->WithToken(
        [weak, source, password](const std::string& token) mutable {
            auto self = weak.lock();
            if (!self) {
                source.SetCanceled();
                return;
            }
            self->SignInCall("update", {{"idToken", token}, {"password", password}, {"returnSecureToken", true}})
                .ContinueWith([source](engine::Task<User> task) mutable {
                    if (task.IsCompletedSuccessfully()) source.SetResult(task.Result());
                    else if (task.IsFaulted()) source.SetFailures(*task.Exception());
                    else source.SetCanceled();
                });
        },
        [source](engine::Failure failure) mutable { source.SetFailure(std::move(failure)); });
    return source.GetTask();
}

// Works without a signed-in user. The handler needs nothing but the task source, so it does not
// hold the client's state at all.
engine::Task<> AuthClient::SendPasswordResetEmail(const std::string& email) {
    engine::TaskCompletionSource<> source;
    Json body = {{"requestType", "PASSWORD_RESET"}, {"email", email}};
    _impl->PostJson(_impl->AccountsUrl("sendOobCode"), body, [source](const HttpResponse& response) mutable {
        if (response.IsSuccess()) source.SetResult();
        else source.SetFailure(AuthFailure(response));
    });
    return source.GetTask();
}

engine::Task<> AuthClient::SendEmailVerification() {
    engine::TaskCompletionSource<> source;
    std::weak_ptr<Impl> weak = _impl;
    // Two steps: WithToken first supplies an ID token, refreshing it if due, and only then is the
    // mail requested. A failure in either step ends up in the same task.
    _impl->WithToken(
        [weak, source](const std::string& token) mutable {
            auto self = weak.lock();
            if (!self) {
                source.SetCanceled();
                return;
            }
            Json body = {{"requestType", "VERIFY_EMAIL"}, {"idToken", token}};
            self->PostJson(self->AccountsUrl("sendOobCode"), body, [source](const HttpResponse& response) mutable {
                if (response.IsSuccess()) source.SetResult();
                else source.SetFailure(AuthFailure(response));
            });
        },
        [source](engine::Failure failure) mutable { source.SetFailure(std::move(failure)); });
    return source.GetTask();
}

engine::Task<User> AuthClient::Reload() {
    engine::TaskCompletionSource<User> source;
    std::weak_ptr<Impl> weak = _impl;
    _impl->WithToken(
        [weak, source](const std::string& token) mutable {
            auto self = weak.lock();
            if (!self) {
                source.SetCanceled();
                return;
            }
            Json body = {{"idToken", token}};
            // The state is locked again for the reply, because the client may have gone between
            // the two steps.
            self->PostJson(self->AccountsUrl("lookup"), body, [weak, source](const HttpResponse& response) mutable {
                auto self = weak.lock();
                if (!self) {
                    source.SetCanceled();
                    return;
                }
                if (!response.IsSuccess()) {
                    engine::Failure failure = AuthFailure(response);
                    // Only a deleted or disabled account ends the session here. Other failures,
                    // including a rejected token, leave the user signed in and are just reported.
                    if (failure.Code && (*failure.Code == static_cast<int>(ErrorCode::UserNotFound) ||
                                         *failure.Code == static_cast<int>(ErrorCode::UserDisabled)))
                        self->SignOut();
                    source.SetFailure(std::move(failure));
                    return;
                }
                auto reply = firebase::detail::ParseObject(response.Body);
                const Json* account = nullptr;
                // The account is expected as the first element of the "users" array; each level is
                // checked before it is indexed, and a missing one makes the reply unreadable.
                if (reply && reply->contains("users") && (*reply)["users"].is_array() && !(*reply)["users"].empty() &&
                    (*reply)["users"][0].is_object())
                    account = &(*reply)["users"][0];
                if (!account) {
                    source.SetFailure(BadReply("lookup", response));
                    return;
                }
                // The user may have signed out or changed while the lookup ran, and another
                // account's data must not be written over the current one.
                if (!self->user || Text(*account, "localId") != self->user->Uid) {
                    source.SetFailure(MakeFailure(ErrorCode::NoSignedInUser, "the account was signed out"));
                    return;
                }
                User& user = *self->user;
                // An absent email keeps the old value, whereas an absent display name clears it.
                // These changes are made in memory, without raising an event or writing the
                // session file.
                if (std::string email = Text(*account, "email"); !email.empty()) user.Email = email;
                user.DisplayName = Text(*account, "displayName");
                auto verified = account->find("emailVerified");
                if (verified != account->end() && verified->is_boolean()) user.EmailVerified = verified->get<bool>();
                source.SetResult(user);
            });
        },
        [source](engine::Failure failure) mutable { source.SetFailure(std::move(failure)); });
    return source.GetTask();
}

// Gives true when an account is signed in, false when there is none to restore, and a failure when
// the service could not settle the question. In the last case the file stays, so the call can be
// repeated.
engine::Task<bool> AuthClient::Restore() {
    if (_impl->user) return engine::TaskFromResult(true);
    std::string file = _impl->SessionFile();
    if (file.empty()) return engine::TaskFromResult(false);
    auto content = platform::Files::ReadFile(file);
    // A read error leaves the file in place, unlike unreadable content below, which is removed
    // because it would fail the same way each time.
    if (!content.Ok()) {
        engine::Debug::LogError(std::string(kLogPrefix) + "The kept account could not be read: " + content.Status.Message);
        return engine::TaskFromResult(false);
    }
    if (!content.Exists) return engine::TaskFromResult(false);
    auto doc = firebase::detail::ParseObject(content.Text());
    std::string refreshToken = doc ? Text(*doc, "refreshToken") : std::string();
    if (refreshToken.empty()) {
        engine::Debug::LogWarning(std::string(kLogPrefix) + "The kept account is unreadable; it is forgotten");
        _impl->ForgetSession();
        return engine::TaskFromResult(false);
    }
    engine::TaskCompletionSource<bool> source;
    std::weak_ptr<Impl> weak = _impl;
    std::string keptUid = Text(*doc, "uid");
    std::string keptEmail = Text(*doc, "email");
    // The request is made here rather than through Refresh, which needs a user to be set already.
    platform::FormFields form = {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}};
    _impl->Send(HttpRequest::PostForm(_impl->TokenUrl(), form),
                [weak, source, refreshToken, keptUid, keptEmail](const HttpResponse& response) mutable {
                    auto self = weak.lock();
                    if (!self) {
                        source.SetCanceled();
                        return;
                    }
                    // The newer sign-in wins, and its session file has already replaced the one
                    // this request was based on.
                    if (self->user) { // signed in meanwhile
                        source.SetResult(true);
                        return;
                    }
                    if (!response.IsSuccess()) {
                        engine::Failure failure = AuthFailure(response);
                        // A refused refresh token is a normal outcome, reported as false after the
                        // file is removed. A lost connection or a server error must not cost the
                        // user the session.
                        if (!response.NetworkFailed() && failure.Code && EndsTheSession(static_cast<ErrorCode>(*failure.Code))) {
                            self->ForgetSession();
                            source.SetResult(false);
                        } else {
                            source.SetFailure(std::move(failure));
                        }
                        return;
                    }
                    auto reply = firebase::detail::ParseObject(response.Body);
                    User restored;
                    if (reply) {
                        restored.IdToken = Text(*reply, "id_token");
                        restored.RefreshToken = Text(*reply, "refresh_token");
                        restored.Uid = Text(*reply, "user_id");
                        if (restored.IdToken.empty()) restored.IdToken = Text(*reply, "idToken");
                        if (restored.RefreshToken.empty()) restored.RefreshToken = Text(*reply, "refreshToken");
                        if (restored.Uid.empty()) restored.Uid = Text(*reply, "userId");
                    }
                    if (restored.IdToken.empty()) {
                        source.SetFailure(BadReply("restoring the account", response));
                        return;
                    }
                    // Without a new refresh token, the one from the file continues to serve.
                    if (restored.RefreshToken.empty()) restored.RefreshToken = refreshToken;
                    auto claims = ReadIdTokenClaims(restored.IdToken);
                    // The uid comes from the reply, else from the token's claims, else from the
                    // file. The email prefers the claims, as the file may hold an older one.
                    if (restored.Uid.empty()) restored.Uid = claims ? claims->Uid : keptUid;
                    restored.Email = claims && !claims->Email.empty() ? claims->Email : keptEmail;
                    restored.EmailVerified = claims && claims->EmailVerified;
                    std::int64_t lifetime =
                        Seconds(*reply, reply->contains("expires_in") ? "expires_in" : "expiresIn", 3600);
                    restored.IdTokenExpiresAtMs = self->clock() + lifetime * 1000;
                    // Takes the same path as a fresh sign-in, so the file is rewritten and both
                    // events are posted.
                    self->SignedIn(std::move(restored));
                    source.SetResult(true);
                });
    return source.GetTask();
}

void AuthClient::SignOut() { _impl->SignOut(); }

engine::Task<std::string> AuthClient::GetIdToken(bool forceRefresh) {
    if (!_impl->user)
        return engine::Task<std::string>::FromFailure(MakeFailure(ErrorCode::NoSignedInUser, "nobody is signed in"));
    // The current token is returned without a request unless it is due or a refresh is forced. A
    // forced call made during a running refresh joins it and starts no second one.
    if (!forceRefresh && !_impl->NeedsRefresh()) return engine::TaskFromResult(_impl->user->IdToken);
    if (_impl->refreshing) return *_impl->refreshing;
    return _impl->Refresh();
}

// Never starts a request. An empty string means nobody is signed in, and nullopt means the token
// is due and the caller has to go through GetIdToken.
std::optional<std::string> AuthClient::FreshIdToken() const {
    if (!_impl->user) return std::string();
    if (_impl->NeedsRefresh()) return std::nullopt;
    return _impl->user->IdToken;
}

// Points into the client's own state: refreshes change the object in place, and signing out
// destroys it, so the pointer must not be kept across calls.
const User* AuthClient::CurrentUser() const { return _impl->user ? &*_impl->user : nullptr; }

const FirebaseConfig& AuthClient::Config() const { return _impl->config; }

// Expiry and retry times already stored are not recalculated, so they are compared with the new
// clock as they stand.
void AuthClient::SetClock(Clock clock) { _impl->clock = std::move(clock); }

} // namespace firebase::auth
