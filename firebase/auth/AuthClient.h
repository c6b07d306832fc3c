#pragma once
// The accounts service over its REST API: sign-up and sign-in with e-mail and
// password, the password-reset and verification e-mails, the account's
// look-up, sign-out and the ID token (kept fresh: it is refreshed when less
// than RefreshMarginSeconds of its life are left, before every use and by a
// timer). The signed-in account is kept across starts: its refresh token
// lives in a file of the private data folder given to the constructor,
// readable by the owner only; Restore() signs that account in again.
//
// OnStateChanged fires when the signed-in account changes (sign-in, sign-out,
// another account); OnIdTokenChanged whenever the current ID token changes
// (sign-in, refresh, sign-out). Both are invoked on the main thread in the
// task step of a frame, never from inside a call of this class, and before
// the continuations of the task that caused them.
//
// Failures carry the error codes of FirebaseError.h: the server's message
// mapped by AuthErrorMapping.h, NetworkRequestFailed for no answer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/events/ListenerList.h"
#include "engine/tasks/Task.h"
#include "firebase/Clock.h"
#include "firebase/FirebaseConfig.h"

namespace engine {
class Scene;
}

namespace firebase::auth {

struct User {
    std::string Uid;
    std::string Email;
    bool EmailVerified = false;
    std::string DisplayName;
    std::string IdToken;
    std::string RefreshToken;
    std::int64_t IdTokenExpiresAtMs = 0; // from the reply's expiresIn
    bool IsNewUser = false;              // the sign-in that gave this account made it
};

class AuthClient {
public:
    static constexpr double kRefreshMarginSeconds = 300;
    static constexpr const char* kSessionFileName = "auth-session.json";

    // privateDataFolder: where the refresh token is kept; empty keeps nothing.
    AuthClient(FirebaseConfig config, engine::Scene& scene, std::string privateDataFolder);
    ~AuthClient();
    AuthClient(const AuthClient&) = delete;
    AuthClient& operator=(const AuthClient&) = delete;

    // Both sign the new account in.
    engine::Task<User> SignUp(const std::string& email, const std::string& password);
    engine::Task<User> SignInWithPassword(const std::string& email, const std::string& password);
    // Signs in with an identity provider's access token ("facebook.com",
    // "twitter.com"; tokenSecret only for a provider that has one): the
    // account linked to the provider's user, made and linked on the first
    // sign-in (IsNewUser). An address that belongs to another account faults
    // with AccountExistsWithDifferentCredentials.
    engine::Task<User> SignInWithIdp(const std::string& providerId, const std::string& accessToken,
                                     const std::string& tokenSecret = "");
    // Gives the signed-in account this password (NoSignedInUser without
    // one); the account goes on with the new tokens the reply brings.
    engine::Task<User> UpdatePassword(const std::string& password);
    engine::Task<> SendPasswordResetEmail(const std::string& email);
    // To the signed-in account (NoSignedInUser without one).
    engine::Task<> SendEmailVerification();
    // Asks the server for the signed-in account (EmailVerified, DisplayName)
    // and updates CurrentUser.
    engine::Task<User> Reload();
    // Signs the account kept by an earlier run in again (a token refresh).
    // Completes with false when none is kept or it is no longer valid (the
    // file is then removed); faults when the server cannot be reached.
    engine::Task<bool> Restore();
    // Forgets the account here and in the private data folder.
    void SignOut();

    // The current ID token, refreshed first when it is close to expiry (or
    // when forced). Faults with NoSignedInUser when nobody is signed in.
    engine::Task<std::string> GetIdToken(bool forceRefresh = false);
    // The current ID token when it needs no refresh; "" when nobody is signed
    // in; nothing when it must be refreshed first (use GetIdToken then).
    std::optional<std::string> FreshIdToken() const;

    const User* CurrentUser() const;
    bool IsSignedIn() const { return CurrentUser() != nullptr; }

    engine::ListenerList<> OnStateChanged;
    engine::ListenerList<> OnIdTokenChanged;

    const FirebaseConfig& Config() const;
    void SetClock(Clock clock);

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
};

} // namespace firebase::auth
