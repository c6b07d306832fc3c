#include "backend/accounts/AccountsService.h"

#include <chrono>
#include <exception>
#include <map>

#include "backend/common/Encoding.h"
#include "backend/common/GoogleApi.h"
#include "backend/common/Html.h"
#include "backend/common/JsonNesting.h"

namespace backend::accounts {
namespace {

constexpr const char* kAccountsPrefix = "/identitytoolkit.googleapis.com/v1/accounts:";
constexpr const char* kLegacyPrefix = "/www.googleapis.com/identitytoolkit/v3/relyingparty/";
// Sign-in methods of the hosted service that this backend does not offer.
constexpr const char* kRefusedMethods[] = {"signInWithCustomToken", "signInWithPhoneNumber"};
constexpr const char* kTokenPath = "/securetoken.googleapis.com/v1/token";
constexpr const char* kPasswordPolicyPath = "/identitytoolkit.googleapis.com/v2/passwordPolicy";
constexpr const char* kActionPath = "/__/auth/action";
constexpr std::int64_t kResetCodeLifetimeMs = 3600 * 1000;
constexpr std::int64_t kVerifyCodeLifetimeMs = 3 * 24 * 3600 * 1000;

const std::map<std::string, std::string>& LegacyNames() {
    static const std::map<std::string, std::string> names = {
        {"signupNewUser", "signUp"},      {"verifyPassword", "signInWithPassword"},
        {"getOobConfirmationCode", "sendOobCode"}, {"getAccountInfo", "lookup"},
        {"setAccountInfo", "update"},     {"deleteAccount", "delete"},
        {"resetPassword", "resetPassword"}, {"verifyAssertion", "signInWithIdp"},
        {"createAuthUri", "createAuthUri"}};
    return names;
}

// The methods that hash a password run on the hashing pool, side by side;
// they touch the store, the token validity and the sign-in limits, which are
// safe between threads. The rest keep to the service thread.
RouteThread ThreadOf(const std::string& method) {
    return method == "signUp" || method == "signInWithPassword" ? RouteThread::Pool : RouteThread::Service;
}

HttpResponse Fail(const std::string& message) { return googleapi::Error(400, message); }

HttpResponse MethodNotFound(const HttpRequest& = {}) {
    return googleapi::Error(404, "Method not found.", "NOT_FOUND", "notFound");
}

HttpResponse Ok(const nlohmann::ordered_json& body) { return HttpResponse::Json(200, body.dump()); }

// A text field; nothing when it is absent, null or not a text.
std::optional<std::string> Text(const nlohmann::json& body, const char* name) {
    auto it = body.find(name);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A text field that must not be empty to count.
std::optional<std::string> NonEmptyText(const nlohmann::json& body, const char* name) {
    auto text = Text(body, name);
    if (text && text->empty()) return std::nullopt;
    return text;
}

// The hosted service's own test: one '@' with text on both sides; we also
// refuse white space and control characters, which no address holds.
bool IsValidEmail(const std::string& email) {
    size_t at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == email.size() || email.find('@', at + 1) != std::string::npos)
        return false;
    for (unsigned char c : email) {
        if (c <= ' ' || c == 0x7F) return false;
    }
    return true;
}

std::string Lowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Characters, not bytes, as the hosted service counts them.
size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

bool BoolSetting(const nlohmann::json& settings, const char* name) {
    if (!settings.is_object()) return false;
    auto it = settings.find(name);
    return it != settings.end() && it->is_boolean() && it->get<bool>();
}

// An update's "displayName" or "photoUrl": a text sets it, null clears it
// (as the SDKs send a cleared field), absent keeps it.
void ApplyProfileField(const nlohmann::json& body, const char* name, std::string& field) {
    auto it = body.find(name);
    if (it == body.end()) return;
    if (it->is_null()) field.clear();
    else if (it->is_string()) field = it->get<std::string>();
}

constexpr std::size_t kMinPasswordLength = 6;
constexpr const char* kWeakPassword = "WEAK_PASSWORD : Password should be at least 6 characters";

bool IsWeak(const std::string& password) { return CharacterCount(password) < kMinPasswordLength; }

// The project's password policy as the SDKs' validatePassword reads it: the
// length rule above, not enforced as a policy (a short password is refused
// with WEAK_PASSWORD, as by a hosted project without a policy of its own).
nlohmann::ordered_json PasswordPolicy() {
    return {{"customStrengthOptions", {{"minPasswordLength", kMinPasswordLength}}},
            {"allowedNonAlphanumericCharacters", nlohmann::ordered_json::array()},
            {"enforcementState", "OFF"},
            {"forceUpgradeOnSignin", false},
            {"schemaVersion", 1}};
}

nlohmann::ordered_json ProviderInfo(const UserRecord& user,
                                    const std::vector<std::pair<std::string, std::string>>& federatedIds) {
    nlohmann::ordered_json info = nlohmann::ordered_json::array();
    if (!user.passwordHash.empty())
        info.push_back({{"providerId", "password"},
                        {"federatedId", user.email},
                        {"email", user.email},
                        {"rawId", user.email},
                        {"displayName", user.displayName},
                        {"photoUrl", user.photoUrl}});
    for (const auto& [providerId, federatedId] : federatedIds)
        info.push_back({{"providerId", providerId},
                        {"federatedId", federatedId},
                        {"email", user.email},
                        {"rawId", federatedId},
                        {"displayName", user.displayName},
                        {"photoUrl", user.photoUrl}});
    return info;
}

std::string ResetForm(const std::string& code, const std::string& notice) {
    std::string page;
    if (!notice.empty()) page += "<p>" + html::Escape(notice) + "</p>\n";
    page += "<form method=\"post\" action=\"" + std::string(kActionPath) +
            "\">\n<input type=\"hidden\" name=\"mode\" value=\"resetPassword\">\n"
            "<input type=\"hidden\" name=\"oobCode\" value=\"" +
            html::Escape(code) +
            "\">\n<label>New password <input type=\"password\" name=\"newPassword\" minlength=\"6\" "
            "required></label>\n<button type=\"submit\">Save</button>\n</form>";
    return page;
}

} // namespace

std::int64_t SystemClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

AccountsService::AccountsService(const ServiceContext& context, Clock clock, PasswordHashLimits hashLimits,
                                 SignInLimits signInLimits)
    : _context(context),
      _clock(clock ? std::move(clock) : Clock(SystemClockMs)),
      _hashLimits(hashLimits),
      _apiKey(googleapi::ConfiguredApiKey(context.settings)),
      _projectId(googleapi::TextSetting(context.settings, "projectId", "dunmarel-local")),
      _enumerationProtection(BoolSetting(context.settings, "emailEnumerationProtection")),
      _signer(context.dataDir / kSecretFileName, _projectId),
      _store(context.dataDir),
      _failedSignInsPerAccount(signInLimits.perAccount, _clock),
      _failedSignInsPerAddress(signInLimits.perAddress, _clock) {
    _validity.Reset(_store.TokenValidities());
    if (_enumerationProtection) _standInHash = HashPassword(encoding::Base64Url(encoding::RandomBytes(16)), _hashLimits);
}

IdTokenCheck AccountsService::CheckIdToken(const std::string& idToken) const {
    IdTokenCheck check = _signer.Check(idToken, _clock() / 1000);
    if (check.state != IdTokenState::Valid) return check;
    auto validSince = _validity.ValidSince(check.claims->uid);
    if (!validSince) return {IdTokenState::Invalid, std::nullopt};
    if (check.claims->issuedAtSeconds < *validSince) return {IdTokenState::Expired, std::nullopt};
    return check;
}

std::optional<AuthClaims> AccountsService::Verify(const std::string& idToken) const {
    return CheckIdToken(idToken).claims;
}

IdTokenState AccountsService::Inspect(const std::string& idToken) const { return CheckIdToken(idToken).state; }

void AccountsService::RevokeTokens(const std::string& uid) {
    std::int64_t nowSeconds = _clock() / 1000;
    _store.RevokeTokens(uid, nowSeconds);
    _validity.Revoked(uid, nowSeconds);
}

std::vector<Route> AccountsService::Routes() {
    const std::pair<const char*, BodyHandler> methods[] = {
        {"signUp",
         [this](const nlohmann::json& body, const HttpRequest& request) { return SignUp(body, request.remoteAddress); }},
        {"signInWithPassword",
         [this](const nlohmann::json& body, const HttpRequest& request) {
             return SignInWithPassword(body, request.remoteAddress);
         }},
        {"sendOobCode", [this](const nlohmann::json& body, const HttpRequest&) { return SendOobCode(body); }},
        {"lookup", [this](const nlohmann::json& body, const HttpRequest&) { return Lookup(body); }},
        {"update", [this](const nlohmann::json& body, const HttpRequest&) { return Update(body); }},
        {"delete", [this](const nlohmann::json& body, const HttpRequest&) { return Delete(body); }},
        {"resetPassword", [this](const nlohmann::json& body, const HttpRequest&) { return ResetPassword(body); }},
        {"signInWithIdp", [this](const nlohmann::json& body, const HttpRequest&) { return SignInWithIdp(body); }},
        {"createAuthUri", [this](const nlohmann::json& body, const HttpRequest&) { return CreateAuthUri(body); }},
    };
    auto handlerOf = [&methods](const std::string& name) {
        for (const auto& [method, handler] : methods)
            if (name == method) return handler;
        throw std::logic_error("no accounts method " + name);
    };

    std::vector<Route> routes;
    auto post = [&routes](std::string pattern, AnswerHandler handler, RouteThread thread = RouteThread::Service) {
        routes.push_back(
            {.methods = {"POST"}, .pattern = std::move(pattern), .thread = thread, .handler = std::move(handler)});
    };
    for (const auto& [name, handler] : methods)
        post(kAccountsPrefix + std::string(name), AccountsMethod(handler), ThreadOf(name));
    for (const char* name : kRefusedMethods)
        post(kAccountsPrefix + std::string(name),
             AccountsMethod([](const nlohmann::json&, const HttpRequest&) { return Fail("OPERATION_NOT_ALLOWED"); }));
    post(kAccountsPrefix + std::string("{method...}"),
         AccountsMethod([](const nlohmann::json&, const HttpRequest&) { return MethodNotFound(); }));
    for (const auto& [legacy, name] : LegacyNames())
        post(kLegacyPrefix + legacy, AccountsMethod(handlerOf(name)), ThreadOf(name));
    post(kLegacyPrefix + std::string("{name...}"), Guarded([this](const HttpRequest& request) {
             if (auto refused = googleapi::CheckApiKey(request, _apiKey)) return *refused;
             return MethodNotFound();
         }));
    post(kTokenPath, Guarded([this](const HttpRequest& request) {
             if (auto refused = googleapi::CheckApiKey(request, _apiKey)) return *refused;
             return HandleTokenRefresh(request);
         }));
    routes.push_back({.methods = {"GET"}, .pattern = kPasswordPolicyPath, .handler = Guarded([this](const HttpRequest& request) {
                          if (auto refused = googleapi::CheckApiKey(request, _apiKey)) return *refused;
                          return Ok(PasswordPolicy());
                      })});
    for (const std::string& pattern : {kAccountsPrefix + std::string("{method...}"),
                                      kLegacyPrefix + std::string("{name...}"), std::string(kTokenPath),
                                      std::string(kPasswordPolicyPath)})
        routes.push_back({.pattern = pattern, .handler = AnswerHandler(MethodNotFound)});

    auto page = Guarded([this](const HttpRequest& request) { return HandleActionPage(request); });
    routes.push_back({.methods = {"GET", "POST"}, .pattern = kActionPath, .handler = page});
    routes.push_back({.pattern = kActionPath, .handler = AnswerHandler([](const HttpRequest&) {
                          return html::Page(405, "Something went wrong", "<p>This page only shows and takes forms.</p>");
                      })});
    return routes;
}

AnswerHandler AccountsService::Guarded(AnswerHandler handler) {
    return [this, handler = std::move(handler)](const HttpRequest& request) {
        try {
            return handler(request);
        } catch (const std::exception& failure) {
            if (_context.log) _context.log(std::string("accounts: internal error: ") + failure.what());
            return googleapi::Error(500, "INTERNAL_ERROR", "INTERNAL", "backendError");
        }
    };
}

AnswerHandler AccountsService::AccountsMethod(BodyHandler handler) {
    return Guarded([this, handler = std::move(handler)](const HttpRequest& request) {
        if (auto refused = googleapi::CheckApiKey(request, _apiKey)) return *refused;
        nlohmann::json body = ParseRequestJson(request.body.empty() ? std::string("{}") : request.body);
        if (!body.is_object()) return googleapi::Error(400, "Invalid JSON payload received.", "INVALID_ARGUMENT");
        return handler(body, request);
    });
}

AccountsService::Tokens AccountsService::IssueTokens(const UserRecord& user) {
    Tokens tokens;
    tokens.idToken = _signer.Issue(user.uid, user.email, user.emailVerified, _clock() / 1000);
    tokens.refreshToken = encoding::Base64Url(encoding::RandomBytes(32));
    _store.AddRefreshToken(tokens.refreshToken, user.uid, _clock());
    return tokens;
}

HttpResponse AccountsService::SignUp(const nlohmann::json& body, const std::string& remoteAddress) {
    auto email = NonEmptyText(body, "email");
    auto password = NonEmptyText(body, "password");
    if (!email && !password) return Fail("ADMIN_ONLY_OPERATION"); // anonymous accounts are not offered
    if (!email) return Fail("MISSING_EMAIL");
    if (!password) return Fail("MISSING_PASSWORD");
    if (!IsValidEmail(*email)) return Fail("INVALID_EMAIL");
    std::string normalized = Lowercase(*email);
    if (auto existing = _store.FindByEmail(normalized)) return RepeatedSignUp(*existing, *password, remoteAddress);
    if (IsWeak(*password)) return Fail(kWeakPassword);

    UserRecord user;
    user.uid = encoding::RandomAlphanumeric(28);
    user.email = normalized;
    user.passwordHash = HashPassword(*password, _hashLimits);
    user.displayName = Text(body, "displayName").value_or("");
    user.createdAtMs = user.lastLoginAtMs = user.passwordUpdatedAtMs = _clock();
    Tokens tokens;
    tokens.refreshToken = encoding::Base64Url(encoding::RandomBytes(32));
    if (!_store.InsertWithRefreshToken(user, tokens.refreshToken, user.createdAtMs)) {
        // The same sign-up, sent again while the first was being stored.
        if (auto existing = _store.FindByEmail(normalized)) return RepeatedSignUp(*existing, *password, remoteAddress);
        return Fail("EMAIL_EXISTS");
    }
    _validity.Added(user.uid);
    tokens.idToken = _signer.Issue(user.uid, user.email, user.emailVerified, _clock() / 1000);
    return SignedUpReply(user, tokens);
}

HttpResponse AccountsService::SignedUpReply(const UserRecord& user, const Tokens& tokens) {
    return Ok({{"kind", "identitytoolkit#SignupNewUserResponse"},
               {"idToken", tokens.idToken},
               {"displayName", user.displayName},
               {"email", user.email},
               {"refreshToken", tokens.refreshToken},
               {"expiresIn", std::to_string(IdTokenSigner::kLifetimeSeconds)},
               {"localId", user.uid}});
}

// A client whose sign-up reply was lost (a dropped connection, a restart)
// sends the same sign-up again: an account made moments ago with this very
// password is that sign-up, answered now with new tokens. Knowing the
// password, the client could sign in as well, so this tells nothing more;
// wrong passwords count against the sign-in limits, so the sign-up cannot be
// used to guess passwords either. Anything else is an e-mail taken.
HttpResponse AccountsService::RepeatedSignUp(const UserRecord& user, const std::string& password,
                                             const std::string& remoteAddress) {
    const std::int64_t now = _clock();
    const bool recent = !user.passwordHash.empty() && user.passwordUpdatedAtMs == user.createdAtMs &&
                        now - user.createdAtMs <= kRepeatedSignUpWindowMs;
    if (!recent || !_failedSignInsPerAccount.Allows(user.email) || !_failedSignInsPerAddress.Allows(remoteAddress))
        return Fail("EMAIL_EXISTS");
    if (!PasswordMatches(user.passwordHash, password)) {
        _failedSignInsPerAccount.Take(user.email);
        _failedSignInsPerAddress.Take(remoteAddress);
        return Fail("EMAIL_EXISTS");
    }
    return SignedUpReply(user, IssueTokens(user));
}

HttpResponse AccountsService::SignInWithPassword(const nlohmann::json& body, const std::string& remoteAddress) {
    auto email = NonEmptyText(body, "email");
    auto password = NonEmptyText(body, "password");
    if (!email) return Fail("MISSING_EMAIL");
    if (!IsValidEmail(*email)) return Fail("INVALID_EMAIL");
    if (!password) return Fail("MISSING_PASSWORD");
    const std::string account = Lowercase(*email);
    // Checked before the password hash is computed, which is the costly part.
    if (!_failedSignInsPerAccount.Allows(account) || !_failedSignInsPerAddress.Allows(remoteAddress)) {
        return googleapi::Error(429,
                                "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled "
                                "due to many failed login attempts. Try again later.",
                                "RESOURCE_EXHAUSTED");
    }
    auto failed = [&](const char* message) {
        _failedSignInsPerAccount.Take(account);
        _failedSignInsPerAddress.Take(remoteAddress);
        return Fail(message);
    };
    auto user = _store.FindByEmail(account);
    if (!user && !_enumerationProtection) return failed("EMAIL_NOT_FOUND");
    const bool matches = PasswordMatches(user ? user->passwordHash : _standInHash, *password);
    if (!user || !matches) return failed(_enumerationProtection ? "INVALID_LOGIN_CREDENTIALS" : "INVALID_PASSWORD");
    _failedSignInsPerAccount.Forget(account);

    user->lastLoginAtMs = _clock();
    _store.TouchLastLogin(user->uid, user->lastLoginAtMs);
    Tokens tokens = IssueTokens(*user);
    return Ok({{"kind", "identitytoolkit#VerifyPasswordResponse"},
               {"localId", user->uid},
               {"email", user->email},
               {"displayName", user->displayName},
               {"idToken", tokens.idToken},
               {"registered", true},
               {"refreshToken", tokens.refreshToken},
               {"expiresIn", std::to_string(IdTokenSigner::kLifetimeSeconds)}});
}

namespace {

// The user an ID token in the body speaks for, or the error to answer.
struct TokenUser {
    std::optional<UserRecord> user;
    std::optional<HttpResponse> error;
};

// A token issued before the account's last revocation is expired.
TokenUser UserOfToken(const nlohmann::json& body, const IdTokenSigner& signer, AccountStore& store,
                      const TokenValidity& validity, std::int64_t nowSeconds) {
    auto token = NonEmptyText(body, "idToken");
    if (!token) return {std::nullopt, Fail("MISSING_ID_TOKEN")};
    IdTokenCheck check = signer.Check(*token, nowSeconds);
    if (check.state == IdTokenState::Expired) return {std::nullopt, Fail("TOKEN_EXPIRED")};
    if (check.state != IdTokenState::Valid) return {std::nullopt, Fail("INVALID_ID_TOKEN")};
    auto user = store.FindByUid(check.claims->uid);
    if (!user) return {std::nullopt, Fail("USER_NOT_FOUND")};
    auto validSince = validity.ValidSince(check.claims->uid);
    if (validSince && check.claims->issuedAtSeconds < *validSince) return {std::nullopt, Fail("TOKEN_EXPIRED")};
    return {std::move(user), std::nullopt};
}

} // namespace

void AccountsService::SendCodeMail(const UserRecord& user, const std::string& requestType, const std::string& to) {
    const bool reset = requestType == "PASSWORD_RESET";
    const bool change = requestType == "VERIFY_AND_CHANGE_EMAIL";
    std::string code = encoding::Base64Url(encoding::RandomBytes(24));
    const char* mode = reset ? "resetPassword" : change ? "verifyAndChangeEmail" : "verifyEmail";
    std::string link = _context.publicBaseUrl + kActionPath + "?mode=" + mode + "&oobCode=" + code;
    std::int64_t now = _clock();

    OutboxMail mail;
    mail.to = to;
    mail.requestType = requestType;
    mail.link = link;
    mail.createdAtMs = now;
    if (reset) {
        mail.subject = "Reset your password for Dunmarel";
        mail.body = "Hello,\n\nFollow this link to reset your Dunmarel password for your " + user.email +
                    " account.\n\n" + link +
                    "\n\nIf you didn't ask to reset your password, you can ignore this email.\n\nThanks,\n\n"
                    "Your Dunmarel team\n";
    } else if (change) {
        mail.subject = "Verify your new email for Dunmarel";
        mail.body = "Hello,\n\nFollow this link to make " + to + " the email address of your Dunmarel account (now " +
                    user.email + ").\n\n" + link +
                    "\n\nIf you didn't ask to change your address, you can ignore this email.\n\nThanks,\n\n"
                    "Your Dunmarel team\n";
    } else {
        mail.subject = "Verify your email for Dunmarel";
        mail.body = "Hello,\n\nFollow this link to verify your email address.\n\n" + link +
                    "\n\nIf you didn't ask to verify this address, you can ignore this email.\n\nThanks,\n\n"
                    "Your Dunmarel team\n";
    }
    OneTimeCode details{user.uid, requestType, to, now + (reset ? kResetCodeLifetimeMs : kVerifyCodeLifetimeMs)};
    _store.AddCodeWithMail(code, details, mail);
}

HttpResponse AccountsService::SendOobCode(const nlohmann::json& body) {
    auto requestType = NonEmptyText(body, "requestType");
    if (!requestType) return Fail("MISSING_REQ_TYPE");
    if (*requestType == "PASSWORD_RESET") {
        auto email = NonEmptyText(body, "email");
        if (!email) return Fail("MISSING_EMAIL");
        if (!IsValidEmail(*email)) return Fail("INVALID_EMAIL");
        auto user = _store.FindByEmail(Lowercase(*email));
        if (!user && _enumerationProtection)
            return Ok({{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", Lowercase(*email)}});
        if (!user) return Fail("EMAIL_NOT_FOUND");
        SendCodeMail(*user, *requestType, user->email);
        return Ok({{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", user->email}});
    }
    if (*requestType == "VERIFY_EMAIL") {
        TokenUser found = UserOfToken(body, _signer, _store, _validity, _clock() / 1000);
        if (found.error) return *found.error;
        SendCodeMail(*found.user, *requestType, found.user->email);
        return Ok({{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", found.user->email}});
    }
    if (*requestType == "VERIFY_AND_CHANGE_EMAIL") {
        TokenUser found = UserOfToken(body, _signer, _store, _validity, _clock() / 1000);
        if (found.error) return *found.error;
        auto newEmail = NonEmptyText(body, "newEmail");
        if (!newEmail) return Fail("MISSING_NEW_EMAIL");
        if (!IsValidEmail(*newEmail)) return Fail("INVALID_NEW_EMAIL");
        const std::string normalized = Lowercase(*newEmail);
        auto holder = _store.FindByEmail(normalized);
        if (holder && holder->uid != found.user->uid) return Fail("EMAIL_EXISTS");
        SendCodeMail(*found.user, *requestType, normalized);
        return Ok({{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", found.user->email}});
    }
    // Sign-in by mailed link is a sign-in method this backend does not offer.
    if (*requestType == "EMAIL_SIGNIN") return Fail("OPERATION_NOT_ALLOWED");
    return Fail("INVALID_REQ_TYPE : Unsupported request type " + *requestType);
}

HttpResponse AccountsService::Lookup(const nlohmann::json& body) {
    TokenUser found = UserOfToken(body, _signer, _store, _validity, _clock() / 1000);
    if (found.error) return *found.error;
    const UserRecord& user = *found.user;
    nlohmann::ordered_json entry = {{"localId", user.uid},
                                    {"email", user.email},
                                    {"emailVerified", user.emailVerified},
                                    {"displayName", user.displayName},
                                    {"photoUrl", user.photoUrl},
                                    {"providerUserInfo", ProviderInfo(user, _store.FederatedIds(user.uid))},
                                    {"passwordUpdatedAt", user.passwordUpdatedAtMs},
                                    {"validSince", std::to_string(user.createdAtMs / 1000)},
                                    {"disabled", false},
                                    {"lastLoginAt", std::to_string(user.lastLoginAtMs)},
                                    {"createdAt", std::to_string(user.createdAtMs)}};
    return Ok({{"kind", "identitytoolkit#GetAccountInfoResponse"}, {"users", nlohmann::ordered_json::array({entry})}});
}

AccountsService::CodeOutcome AccountsService::ApplyVerifyEmailCode(const std::string& code) {
    auto found = _store.FindCode(code);
    if (!found || found->requestType != "VERIFY_EMAIL") return {"INVALID_OOB_CODE", std::nullopt};
    if (_clock() >= found->expiresAtMs) {
        _store.DeleteCode(code);
        return {"EXPIRED_OOB_CODE", std::nullopt};
    }
    auto user = _store.FindByUid(found->uid);
    // A code mailed to an address the account no longer has verifies nothing.
    if (!user || user->email != found->email) return {"INVALID_OOB_CODE", std::nullopt};
    user->emailVerified = true;
    _store.Update(*user);
    _store.DeleteCode(code);
    return {"", std::move(user)};
}

AccountsService::CodeOutcome AccountsService::ApplyEmailChangeCode(const std::string& code) {
    auto found = _store.FindCode(code);
    if (!found || found->requestType != "VERIFY_AND_CHANGE_EMAIL") return {"INVALID_OOB_CODE", std::nullopt};
    if (_clock() >= found->expiresAtMs) {
        _store.DeleteCode(code);
        return {"EXPIRED_OOB_CODE", std::nullopt};
    }
    auto user = _store.FindByUid(found->uid);
    if (!user) return {"INVALID_OOB_CODE", std::nullopt};
    user->email = found->email;
    user->emailVerified = true; // following the mailed link proves the new address
    if (!_store.Update(*user)) return {"EMAIL_EXISTS", std::nullopt}; // taken since the mail went out
    _store.DeleteCode(code);
    RevokeTokens(user->uid); // as after any change of the sign-in address
    return {"", std::move(user)};
}

AccountsService::CodeOutcome AccountsService::ApplyPasswordResetCode(const std::string& code,
                                                                     const std::optional<std::string>& newPassword) {
    auto found = _store.FindCode(code);
    if (!found || found->requestType != "PASSWORD_RESET") return {"INVALID_OOB_CODE", std::nullopt};
    if (_clock() >= found->expiresAtMs) {
        _store.DeleteCode(code);
        return {"EXPIRED_OOB_CODE", std::nullopt};
    }
    auto user = _store.FindByUid(found->uid);
    if (!user || user->email != found->email) return {"INVALID_OOB_CODE", std::nullopt};
    if (!newPassword) return {"", std::move(user)}; // only checks the code
    if (IsWeak(*newPassword)) return {kWeakPassword, std::nullopt};
    user->passwordHash = HashPassword(*newPassword, _hashLimits);
    user->passwordUpdatedAtMs = _clock();
    user->emailVerified = true; // following the mailed link proves the address
    _store.Update(*user);
    _store.DeleteCode(code);
    RevokeTokens(user->uid); // whoever knew the old password is signed out
    return {"", std::move(user)};
}

HttpResponse AccountsService::Update(const nlohmann::json& body) {
    if (auto code = NonEmptyText(body, "oobCode")) {
        auto found = _store.FindCode(*code);
        const bool change = found && found->requestType == "VERIFY_AND_CHANGE_EMAIL";
        CodeOutcome outcome = change ? ApplyEmailChangeCode(*code) : ApplyVerifyEmailCode(*code);
        if (!outcome.user) return Fail(outcome.error);
        return Ok({{"kind", "identitytoolkit#SetAccountInfoResponse"},
                   {"localId", outcome.user->uid},
                   {"email", outcome.user->email},
                   {"emailVerified", true}});
    }
    TokenUser found = UserOfToken(body, _signer, _store, _validity, _clock() / 1000);
    if (found.error) return *found.error;
    UserRecord user = *found.user;

    bool credentialsChanged = false;
    if (auto email = NonEmptyText(body, "email")) {
        if (!IsValidEmail(*email)) return Fail("INVALID_EMAIL");
        std::string normalized = Lowercase(*email);
        if (normalized != user.email) {
            user.email = normalized;
            user.emailVerified = false;
            credentialsChanged = true;
        }
    }
    if (auto password = NonEmptyText(body, "password")) {
        if (IsWeak(*password)) return Fail(kWeakPassword);
        user.passwordHash = HashPassword(*password, _hashLimits);
        user.passwordUpdatedAtMs = _clock();
        credentialsChanged = true;
    }
    ApplyProfileField(body, "displayName", user.displayName);
    ApplyProfileField(body, "photoUrl", user.photoUrl);
    auto deletes = body.find("deleteAttribute");
    if (deletes != body.end() && deletes->is_array()) {
        for (const auto& attribute : *deletes) {
            if (attribute == "DISPLAY_NAME") user.displayName.clear();
            if (attribute == "PHOTO_URL") user.photoUrl.clear();
        }
    }
    // Unlinking: "password" drops the password, a provider id its link.
    std::vector<std::string> unlinked;
    auto providers = body.find("deleteProvider");
    if (providers != body.end() && providers->is_array()) {
        for (const auto& provider : *providers) {
            if (!provider.is_string()) continue;
            if (provider == "password") user.passwordHash.clear();
            else unlinked.push_back(provider.get<std::string>());
        }
    }
    if (!_store.Update(user)) return Fail("EMAIL_EXISTS");
    for (const std::string& providerId : unlinked) _store.Unlink(user.uid, providerId);

    nlohmann::ordered_json reply = {{"kind", "identitytoolkit#SetAccountInfoResponse"},
                                    {"localId", user.uid},
                                    {"email", user.email},
                                    {"displayName", user.displayName},
                                    {"photoUrl", user.photoUrl},
                                    {"emailVerified", user.emailVerified},
                                    {"providerUserInfo", ProviderInfo(user, _store.FederatedIds(user.uid))}};
    if (credentialsChanged) {
        // Every other session ends; this caller goes on with the new tokens.
        RevokeTokens(user.uid);
        Tokens tokens = IssueTokens(user);
        reply["idToken"] = tokens.idToken;
        reply["refreshToken"] = tokens.refreshToken;
        reply["expiresIn"] = std::to_string(IdTokenSigner::kLifetimeSeconds);
    }
    return Ok(reply);
}

HttpResponse AccountsService::Delete(const nlohmann::json& body) {
    TokenUser found = UserOfToken(body, _signer, _store, _validity, _clock() / 1000);
    if (found.error) return *found.error;
    _store.Delete(found.user->uid);
    _validity.Removed(found.user->uid);
    return Ok({{"kind", "identitytoolkit#DeleteAccountResponse"}});
}

HttpResponse AccountsService::ResetPassword(const nlohmann::json& body) {
    auto code = NonEmptyText(body, "oobCode");
    if (!code) return Fail("MISSING_OOB_CODE");
    CodeOutcome outcome = ApplyPasswordResetCode(*code, NonEmptyText(body, "newPassword"));
    if (!outcome.user) return Fail(outcome.error);
    return Ok({{"kind", "identitytoolkit#ResetPasswordResponse"},
               {"email", outcome.user->email},
               {"requestType", "PASSWORD_RESET"}});
}

HttpResponse AccountsService::HandleTokenRefresh(const HttpRequest& request) {
    // Form bodies use snake_case names, JSON bodies either spelling.
    std::map<std::string, std::string> fields;
    const std::string* type = request.Header("content-type");
    bool form = type && type->find("application/x-www-form-urlencoded") != std::string::npos;
    if (form) {
        auto parsed = encoding::ParseFormBody(request.body);
        if (!parsed) return googleapi::Error(400, "Invalid form body.", "INVALID_ARGUMENT");
        fields = std::move(*parsed);
    } else {
        nlohmann::json body = ParseRequestJson(request.body);
        if (!body.is_object()) return googleapi::Error(400, "Invalid JSON payload received.", "INVALID_ARGUMENT");
        for (const auto& [name, value] : body.items()) {
            if (value.is_string()) fields[name] = value.get<std::string>();
        }
    }
    auto field = [&fields](const char* snake, const char* camel) -> std::string {
        auto it = fields.find(snake);
        if (it == fields.end()) it = fields.find(camel);
        return it == fields.end() ? std::string() : it->second;
    };
    std::string grantType = field("grant_type", "grantType");
    std::string refreshToken = field("refresh_token", "refreshToken");
    if (grantType.empty()) return Fail("MISSING_GRANT_TYPE");
    if (grantType != "refresh_token") return Fail("INVALID_GRANT_TYPE");
    if (refreshToken.empty()) return Fail("MISSING_REFRESH_TOKEN");
    auto uid = _store.RefreshTokenOwner(refreshToken);
    if (!uid) {
        auto revoked = _store.RefreshTokenRevocation(refreshToken);
        if (!revoked) return Fail("INVALID_REFRESH_TOKEN");
        return Fail(*revoked == AccountStore::kRevokedByDeletion ? "USER_NOT_FOUND" : "TOKEN_EXPIRED");
    }
    auto user = _store.FindByUid(*uid);
    if (!user) return Fail("USER_NOT_FOUND");

    std::string idToken = _signer.Issue(user->uid, user->email, user->emailVerified, _clock() / 1000);
    return Ok({{"expires_in", std::to_string(IdTokenSigner::kLifetimeSeconds)},
               {"token_type", "Bearer"},
               {"refresh_token", refreshToken},
               {"id_token", idToken},
               {"user_id", user->uid},
               {"project_id", googleapi::TextSetting(_context.settings, "projectNumber", "0")},
               {"access_token", idToken}});
}

// A sign-in with an identity provider's credential: the account is the one
// linked to the provider's user id, or a new one linked to it on the first
// sign-in. An address that already belongs to another account is not taken
// over: the reply asks for confirmation (the person signs in the other way
// first and links the provider then), as the hosted service does.
HttpResponse AccountsService::SignInWithIdp(const nlohmann::json& body) {
    auto requestUri = NonEmptyText(body, "requestUri");
    if (!requestUri) return Fail("MISSING_REQUEST_URI");
    auto postBody = NonEmptyText(body, "postBody");
    if (!postBody) return Fail("MISSING_OR_INVALID_NONCE : Missing postBody");
    auto form = encoding::ParseFormBody(*postBody);
    if (!form) return Fail("INVALID_IDP_RESPONSE : The postBody could not be read.");
    const std::string providerId = (*form)["providerId"];
    const std::string accessToken = (*form)["access_token"];
    if (providerId.empty()) return Fail("INVALID_IDP_RESPONSE : providerId is missing.");
    if (providerId != "facebook.com" && providerId != "twitter.com")
        return Fail("INVALID_PROVIDER_ID : Provider Id is not supported.");
    if (accessToken.empty()) return Fail("INVALID_IDP_RESPONSE : access_token is missing.");
    std::optional<FederatedProfile> profile;
    if (_context.federatedIdentity) profile = _context.federatedIdentity(providerId, accessToken);
    if (!profile) return Fail("INVALID_IDP_RESPONSE : The supplied auth credential is malformed or has expired.");

    std::optional<UserRecord> user;
    bool isNewUser = false;
    if (NonEmptyText(body, "idToken")) {
        TokenUser found = UserOfToken(body, _signer, _store, _validity, _clock() / 1000);
        if (found.error) return *found.error;
        if (!_store.Link(found.user->uid, providerId, profile->federatedId)) return Fail("FEDERATED_USER_ID_ALREADY_LINKED");
        user = found.user;
    } else if (auto owner = _store.FederatedOwner(providerId, profile->federatedId)) {
        user = _store.FindByUid(*owner);
        if (!user) return Fail("USER_NOT_FOUND");
    } else {
        if (profile->email.empty())
            return Fail("INVALID_IDP_RESPONSE : The provider account has no e-mail address.");
        const std::string email = Lowercase(profile->email);
        if (_store.FindByEmail(email))
            return Ok({{"kind", "identitytoolkit#VerifyAssertionResponse"},
                       {"federatedId", profile->federatedId},
                       {"providerId", providerId},
                       {"email", email},
                       {"needConfirmation", true}});
        UserRecord made;
        made.uid = encoding::RandomAlphanumeric(28);
        made.email = email;
        made.emailVerified = true; // the provider vouches for its address
        made.displayName = profile->displayName;
        made.photoUrl = profile->photoUrl;
        made.createdAtMs = made.lastLoginAtMs = _clock();
        if (!_store.InsertFederated(made, providerId, profile->federatedId)) return Fail("EMAIL_EXISTS");
        _validity.Added(made.uid);
        user = made;
        isNewUser = true;
    }
    if (!isNewUser) {
        user->lastLoginAtMs = _clock();
        _store.Update(*user);
    }
    Tokens tokens = IssueTokens(*user);
    nlohmann::ordered_json reply = {{"kind", "identitytoolkit#VerifyAssertionResponse"},
                                    {"federatedId", profile->federatedId},
                                    {"providerId", providerId},
                                    {"localId", user->uid},
                                    {"email", user->email},
                                    {"emailVerified", user->emailVerified},
                                    {"displayName", user->displayName},
                                    {"photoUrl", user->photoUrl},
                                    {"idToken", tokens.idToken},
                                    {"refreshToken", tokens.refreshToken},
                                    {"expiresIn", std::to_string(IdTokenSigner::kLifetimeSeconds)},
                                    {"isNewUser", isNewUser}};
    if (body.value("returnIdpCredential", false)) reply["oauthAccessToken"] = accessToken;
    return Ok(reply);
}

// The sign-in methods of an address (what the SDKs' fetchSignInMethodsForEmail
// asks). A provider's sign-in page is not offered through it: the providers
// have pages of their own.
HttpResponse AccountsService::CreateAuthUri(const nlohmann::json& body) {
    auto identifier = NonEmptyText(body, "identifier");
    if (!identifier) {
        if (NonEmptyText(body, "providerId")) return Fail("OPERATION_NOT_ALLOWED");
        return Fail("MISSING_IDENTIFIER");
    }
    if (!NonEmptyText(body, "continueUri")) return Fail("MISSING_CONTINUE_URI");
    if (!IsValidEmail(*identifier)) return Fail("INVALID_IDENTIFIER");
    nlohmann::ordered_json reply = {{"kind", "identitytoolkit#CreateAuthUriResponse"},
                                    {"sessionId", encoding::Base64Url(encoding::RandomBytes(18))}};
    if (_enumerationProtection) return Ok(reply); // nothing about the address
    auto user = _store.FindByEmail(Lowercase(*identifier));
    nlohmann::ordered_json methods = nlohmann::ordered_json::array();
    if (user && !user->passwordHash.empty()) methods.push_back("password");
    if (user)
        for (const auto& [providerId, federatedId] : _store.FederatedIds(user->uid)) methods.push_back(providerId);
    reply["registered"] = user.has_value();
    reply["allProviders"] = methods;
    reply["signinMethods"] = methods;
    return Ok(reply);
}

HttpResponse AccountsService::HandleActionPage(const HttpRequest& request) {
    std::map<std::string, std::string> fields(request.query.begin(), request.query.end());
    if (request.method == "POST") {
        auto form = encoding::ParseFormBody(request.body);
        if (!form) return html::Page(400, "Something went wrong", "<p>The form could not be read.</p>");
        fields = std::move(*form);
    }
    std::string mode = fields["mode"];
    std::string code = fields["oobCode"];
    if (mode == "verifyEmail") {
        CodeOutcome outcome = ApplyVerifyEmailCode(code);
        if (!outcome.user) {
            return html::Page(400, "Try verifying your email again",
                            "<p>Your request to verify your email has expired or the link has already been "
                            "used.</p>");
        }
        return html::Page(200, "Your email has been verified",
                        "<p>You can now sign in with your new account " + html::Escape(outcome.user->email) + ".</p>");
    }
    if (mode == "verifyAndChangeEmail") {
        CodeOutcome outcome = ApplyEmailChangeCode(code);
        if (!outcome.user) {
            return html::Page(400, "Try changing your email again",
                            "<p>Your request to change your email has expired or the link has already been "
                            "used.</p>");
        }
        return html::Page(200, "Your email has been changed",
                        "<p>You can now sign in with " + html::Escape(outcome.user->email) + ".</p>");
    }
    if (mode == "resetPassword") {
        std::optional<std::string> newPassword;
        if (request.method == "POST") newPassword = fields["newPassword"];
        CodeOutcome outcome = ApplyPasswordResetCode(code, newPassword);
        if (outcome.error == kWeakPassword) {
            return html::Page(400, "Reset your password", ResetForm(code, "Password should be at least 6 characters."));
        }
        if (!outcome.user) {
            return html::Page(400, "Try resetting your password again",
                            "<p>Your request to reset your password has expired or the link has already been "
                            "used.</p>");
        }
        if (!newPassword) {
            return html::Page(200, "Reset your password",
                            "<p>for " + html::Escape(outcome.user->email) + "</p>\n" + ResetForm(code, ""));
        }
        return html::Page(200, "Password changed", "<p>You can now sign in with your new password.</p>");
    }
    return html::Page(400, "Something went wrong", "<p>This link is not one the backend sent.</p>");
}

} // namespace backend::accounts
