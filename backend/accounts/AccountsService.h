#pragma once
// The accounts endpoints of the identity service and the token service:
//   /identitytoolkit.googleapis.com/v1/accounts:<method>   (signUp, signInWithPassword,
//       sendOobCode, lookup, update, delete, resetPassword, signInWithIdp)
//   /www.googleapis.com/identitytoolkit/v3/relyingparty/<legacy name>  (the same methods)
//   /securetoken.googleapis.com/v1/token                   (refresh)
//   /__/auth/action                                         (the page the mailed links open)
// Errors are the hosted service's JSON with its messages. The service also
// checks the ID tokens it signs, for the database and the file store.
// A sign-in with an identity provider trusts what context.federatedIdentity
// says of the provider's access token.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/ServiceContext.h"
#include "backend/common/RateLimiter.h"
#include "backend/accounts/AccountStore.h"
#include "backend/accounts/IdTokenSigner.h"
#include "backend/accounts/PasswordHash.h"
#include "backend/accounts/TokenValidity.h"
#include "backend/http/Route.h"

namespace backend::accounts {

// Milliseconds since 1970 UTC; tests pass their own.
using Clock = std::function<std::int64_t()>;
std::int64_t SystemClockMs();

// How many failed sign-ins are let through before TOO_MANY_ATTEMPTS_TRY_LATER
// (HTTP 429): per account (its e-mail address, whether the account exists or
// not) and per caller address. A bucket refills evenly over refillMs.
struct SignInLimits {
    RateLimit perAccount{10, 10 * 60 * 1000};
    RateLimit perAddress{50, 10 * 60 * 1000};
};

class AccountsService final : public Service, public IdTokenVerifier {
public:
    static constexpr const char* kSecretFileName = "id-token-secret";
    // How long after an account was made the same sign-up, sent again, is
    // answered as the first was (its reply lost) rather than as a taken e-mail.
    static constexpr std::int64_t kRepeatedSignUpWindowMs = 10 * 60 * 1000;

    // Reads from context.settings: "apiKey" (the only key accepted; default
    // googleapi::kLocalApiKey), "projectId" (default "dunmarel-local") and
    // "emailEnumerationProtection" (default false): when true, a wrong
    // password and an unknown address are refused alike
    // (INVALID_LOGIN_CREDENTIALS) and a reset for an unknown address is
    // answered as for a known one, with no mail sent.
    explicit AccountsService(const ServiceContext& context, Clock clock = SystemClockMs,
                             PasswordHashLimits hashLimits = {}, SignInLimits signInLimits = {});

    std::vector<Route> Routes() override;

    // A token of a deleted account is Invalid; one issued before the
    // account's last password or e-mail change or password reset is Expired
    // (revoked), so clients refresh and hear why they cannot.
    std::optional<AuthClaims> Verify(const std::string& idToken) const override;
    IdTokenState Inspect(const std::string& idToken) const override;

    AccountStore& Store() { return _store; }

private:
    struct Tokens {
        std::string idToken;
        std::string refreshToken;
    };

    using BodyHandler = std::function<HttpResponse(const nlohmann::json& body, const HttpRequest& request)>;
    // An accounts method: the API key checked, the JSON body read, then the handler.
    AnswerHandler AccountsMethod(BodyHandler handler);
    // Turns a handler's exception into the service's 500 reply.
    AnswerHandler Guarded(AnswerHandler handler);

    HttpResponse HandleTokenRefresh(const HttpRequest& request);
    HttpResponse HandleActionPage(const HttpRequest& request);

    HttpResponse SignUp(const nlohmann::json& body, const std::string& remoteAddress);
    HttpResponse RepeatedSignUp(const UserRecord& user, const std::string& password, const std::string& remoteAddress);
    HttpResponse SignedUpReply(const UserRecord& user, const Tokens& tokens);
    HttpResponse SignInWithPassword(const nlohmann::json& body, const std::string& remoteAddress);
    HttpResponse SendOobCode(const nlohmann::json& body);
    HttpResponse Lookup(const nlohmann::json& body);
    HttpResponse Update(const nlohmann::json& body);
    HttpResponse Delete(const nlohmann::json& body);
    HttpResponse ResetPassword(const nlohmann::json& body);
    HttpResponse SignInWithIdp(const nlohmann::json& body);
    HttpResponse CreateAuthUri(const nlohmann::json& body);

    // The outcome of applying a mailed code: an error message for the reply,
    // or the user it was for.
    struct CodeOutcome {
        std::string error;
        std::optional<UserRecord> user;
    };
    CodeOutcome ApplyVerifyEmailCode(const std::string& code);
    // A VERIFY_AND_CHANGE_EMAIL code: the account takes the address it was mailed to.
    CodeOutcome ApplyEmailChangeCode(const std::string& code);
    CodeOutcome ApplyPasswordResetCode(const std::string& code, const std::optional<std::string>& newPassword);

    Tokens IssueTokens(const UserRecord& user);
    IdTokenCheck CheckIdToken(const std::string& idToken) const;
    // Ends every session of the account: its refresh tokens and the ID
    // tokens issued before now.
    void RevokeTokens(const std::string& uid);
    // Mails a one-time code of the request type to `to` (the account's own
    // address, or the new one of an address change).
    void SendCodeMail(const UserRecord& user, const std::string& requestType, const std::string& to);

    const ServiceContext& _context;
    Clock _clock;
    PasswordHashLimits _hashLimits;
    std::string _apiKey;
    std::string _projectId;
    bool _enumerationProtection = false;
    // Checked in place of a password when no account has the address, so a
    // refusal takes as long as a wrong password's (with protection on).
    std::string _standInHash;
    IdTokenSigner _signer;
    AccountStore _store;
    TokenValidity _validity;
    RateLimiter _failedSignInsPerAccount;
    RateLimiter _failedSignInsPerAddress;
};

} // namespace backend::accounts
