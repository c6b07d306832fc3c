/*
 * Drives the accounts service by handing it requests directly, without a network, and checks the
 * replies a client library would depend on: status codes, error messages, token contents and
 * mailed links. One fixture supplies a temporary data directory, settings and a clock that moves
 * only when a test moves it. Links are taken from the outbox the service writes, and the code
 * inside them is then sent back as a customer's click would. Tests that change settings do so
 * before the service is built or restart it afterwards, and restarts also show what is kept on
 * disk.
 */
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "tests/backend/accounts_test_support.h"

namespace backend::testing {
namespace {

using accounts::AccountsService;

// The directory, settings and clock belong to the fixture, so they survive a restart of the
// service while its memory does not.
class AccountsTest : public ::testing::Test {
protected:
    AccountsTest() { context_.dataDir = dir_.Path(); context_.publicBaseUrl = "http://127.0.0.1:9"; }

    // Built on first use, which gives a test the chance to change context_.settings before the
    // service exists.
    AccountsService& Service() {
        if (!service_) service_ = std::make_unique<AccountsService>(context_, clock_, FastHashing());
        return *service_;
    }
    // Leaves no service behind; the next Service() call opens the same directory again with the
    // settings as they are then.
    void Restart() { service_.reset(); }

    TempDir dir_;
    ServiceContext context_;
    ManualClock clock_;
    std::unique_ptr<AccountsService> service_;
};

TEST_F(AccountsTest, SignUpSignInAndLookUpTheSameAccount) {
    // The address is signed up in mixed case and used in lower case from here on, which shows that
    // case does not separate accounts.
    SignedUp created = SignUp(Service(), "Ani@Example.com");
    ASSERT_EQ(created.uid.size(), 28u);

    HttpResponse signIn = CallAccounts(Service(), "signInWithPassword",
                                       {{"email", "ani@example.com"}, {"password", "secret1"}, {"returnSecureToken", true}});
    ASSERT_EQ(signIn.status, 200) << signIn.body;
    nlohmann::json body = Json(signIn);
    EXPECT_EQ(body["kind"], "identitytoolkit#VerifyPasswordResponse");
    EXPECT_EQ(body["localId"], created.uid);
    EXPECT_EQ(body["email"], "ani@example.com");
    EXPECT_EQ(body["registered"], true);
    EXPECT_EQ(body["expiresIn"], "3600");
    // Each sign-in opens a session of its own, so its refresh token differs from the one given at
    // sign-up.
    EXPECT_NE(body["refreshToken"], created.refreshToken);

    auto claims = Service().Verify(body["idToken"]);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->uid, created.uid);
    EXPECT_EQ(claims->email, "ani@example.com");
    EXPECT_FALSE(claims->emailVerified);
    EXPECT_EQ(claims->expiresAtSeconds - claims->issuedAtSeconds, 3600);
    // The clock counts milliseconds while token times are seconds, hence the division.
    EXPECT_EQ(claims->issuedAtSeconds, clock_() / 1000);

    HttpResponse lookup = CallAccounts(Service(), "lookup", {{"idToken", created.idToken}});
    ASSERT_EQ(lookup.status, 200) << lookup.body;
    nlohmann::json user = Json(lookup)["users"][0];
    EXPECT_EQ(user["localId"], created.uid);
    EXPECT_EQ(user["emailVerified"], false);
    // The lookup reply goes to the client, so the stored hash must not be part of it.
    EXPECT_FALSE(user.contains("passwordHash"));
}

// A client may decode the token without asking the server, so the layout matters: header, payload
// and signature joined by dots, the first two being base64url JSON. The account id is expected
// under both user_id and sub.
TEST_F(AccountsTest, TokensAreJwtShapedWithTheNamedClaims) {
    SignedUp created = SignUp(Service(), "budi@example.com");
    size_t first = created.idToken.find('.');
    size_t second = created.idToken.find('.', first + 1);
    ASSERT_NE(second, std::string::npos);
    auto header = encoding::FromBase64Url(created.idToken.substr(0, first));
    auto payload = encoding::FromBase64Url(created.idToken.substr(first + 1, second - first - 1));
    ASSERT_TRUE(header && payload);
    EXPECT_EQ(nlohmann::json::parse(*header)["alg"], "HS256");
    nlohmann::json claims = nlohmann::json::parse(*payload);
    EXPECT_EQ(claims["user_id"], created.uid);
    EXPECT_EQ(claims["sub"], created.uid);
    EXPECT_EQ(claims["email"], "budi@example.com");
    EXPECT_EQ(claims["email_verified"], false);
    EXPECT_EQ(claims["exp"].get<std::int64_t>() - claims["iat"].get<std::int64_t>(), 3600);
}

// One refusal: name only labels a failure, method is the part of the path after "accounts:", and
// message is compared in full. Tests that call a single method through a helper leave method
// empty.
struct ErrorCase {
    const char* name;
    const char* method;
    nlohmann::json body;
    const char* message;
};

TEST_F(AccountsTest, ErrorRepliesCarryTheHostedMessages) {
    // The cases for a wrong password and a taken address need one existing account.
    SignUp(Service(), "taken@example.com");
    // "ééééé" is five characters but ten bytes in UTF-8, so a limit of six counted in bytes would
    // let it through. The taken address comes with another password on purpose: with the same one,
    // so soon after the sign-up, it would be answered as a repeated sign-up and not refused.
    const ErrorCase cases[] = {
        {"no email", "signUp", {{"password", "secret1"}}, "MISSING_EMAIL"},
        {"no password", "signUp", {{"email", "a@example.com"}}, "MISSING_PASSWORD"},
        {"nothing", "signUp", nlohmann::json::object(), "ADMIN_ONLY_OPERATION"},
        {"bad address", "signUp", {{"email", "not-an-address"}, {"password", "secret1"}}, "INVALID_EMAIL"},
        {"two at signs", "signUp", {{"email", "a@b@c"}, {"password", "secret1"}}, "INVALID_EMAIL"},
        {"space", "signUp", {{"email", "a b@c.id"}, {"password", "secret1"}}, "INVALID_EMAIL"},
        {"taken, other case", "signUp", {{"email", "TAKEN@example.com"}, {"password", "secret2"}}, "EMAIL_EXISTS"},
        {"five characters", "signUp", {{"email", "new@example.com"}, {"password", "12345"}},
         "WEAK_PASSWORD : Password should be at least 6 characters"},
        {"five multibyte characters", "signUp", {{"email", "new@example.com"}, {"password", "ééééé"}},
         "WEAK_PASSWORD : Password should be at least 6 characters"},
        {"unknown user", "signInWithPassword", {{"email", "nobody@example.com"}, {"password", "secret1"}},
         "EMAIL_NOT_FOUND"},
        {"wrong password", "signInWithPassword", {{"email", "taken@example.com"}, {"password", "secret2"}},
         "INVALID_PASSWORD"},
        {"sign-in without password", "signInWithPassword", {{"email", "taken@example.com"}}, "MISSING_PASSWORD"},
        {"sign-in with bad address", "signInWithPassword", {{"email", "x"}, {"password", "secret1"}}, "INVALID_EMAIL"},
        {"lookup without token", "lookup", nlohmann::json::object(), "MISSING_ID_TOKEN"},
        {"lookup with garbage", "lookup", {{"idToken", "a.b.c"}}, "INVALID_ID_TOKEN"},
        {"no request type", "sendOobCode", {{"email", "taken@example.com"}}, "MISSING_REQ_TYPE"},
        {"reset for nobody", "sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "nobody@example.com"}},
         "EMAIL_NOT_FOUND"},
        {"verify without token", "sendOobCode", {{"requestType", "VERIFY_EMAIL"}}, "MISSING_ID_TOKEN"},
        {"mailed sign-in link", "sendOobCode", {{"requestType", "EMAIL_SIGNIN"}, {"email", "taken@example.com"}},
         "OPERATION_NOT_ALLOWED"},
        {"unknown code", "update", {{"oobCode", "nope"}}, "INVALID_OOB_CODE"},
        {"reset with unknown code", "resetPassword", {{"oobCode", "nope"}, {"newPassword", "secret9"}},
         "INVALID_OOB_CODE"},
        {"custom-token sign-in", "signInWithCustomToken", {{"token", "x"}}, "OPERATION_NOT_ALLOWED"},
        {"provider sign-in without postBody", "signInWithIdp", {{"requestUri", "http://localhost"}},
         "MISSING_OR_INVALID_NONCE : Missing postBody"},
        {"provider sign-in without requestUri", "signInWithIdp",
         {{"postBody", "access_token=x&providerId=facebook.com"}}, "MISSING_REQUEST_URI"},
        {"provider sign-in with another provider", "signInWithIdp",
         {{"requestUri", "http://localhost"}, {"postBody", "access_token=x&providerId=google.com"}},
         "INVALID_PROVIDER_ID : Provider Id is not supported."},
        {"provider sign-in without token", "signInWithIdp",
         {{"requestUri", "http://localhost"}, {"postBody", "providerId=facebook.com"}},
         "INVALID_IDP_RESPONSE : access_token is missing."},
        {"provider sign-in with an unknown token", "signInWithIdp",
         {{"requestUri", "http://localhost"}, {"postBody", "access_token=nope&providerId=twitter.com"}},
         "INVALID_IDP_RESPONSE : The supplied auth credential is malformed or has expired."},
    };
    // All cases share one service, so a refused request must leave nothing behind that changes the
    // answer to a later one.
    for (const ErrorCase& c : cases) {
        HttpResponse reply = CallAccounts(Service(), c.method, c.body);
        EXPECT_EQ(reply.status, 400) << c.name;
        EXPECT_EQ(ErrorMessage(reply), c.message) << c.name << ": " << reply.body;
        nlohmann::json body = Json(reply);
        // The code and the message appear twice, in the HTTP status or the error object and again
        // inside its body or errors list; clients may read either place.
        EXPECT_EQ(body["error"]["code"], 400) << c.name;
        EXPECT_EQ(body["error"]["errors"][0]["message"], c.message) << c.name;
        EXPECT_EQ(body["error"]["errors"][0]["reason"], "invalid") << c.name;
    }
}

TEST_F(AccountsTest, MalformedBodiesAndUnknownMethodsAreRefusedCleanly) {
    // The body breaks off after the colon, so it is not JSON at all.
    HttpRequest broken = Request("POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp", {{"key", "local-api-key"}},
                                 "{\"email\": ", {{"content-type", "application/json"}});
    HttpResponse reply = Call(Service(), broken);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(Json(reply)["error"]["status"], "INVALID_ARGUMENT");

    // This body is valid JSON but an array, and fields can only be looked up in an object.
    HttpResponse array = Call(Service(), Request("POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp",
                                                  {{"key", "local-api-key"}}, "[1,2]"));
    EXPECT_EQ(array.status, 400);

    // An unknown method is a missing address (404), not a bad request (400), and the same goes for
    // a known method called with GET.
    HttpResponse unknown = CallAccounts(Service(), "frobnicate", nlohmann::json::object());
    EXPECT_EQ(unknown.status, 404);

    HttpResponse get = Call(Service(), Request("GET", "/identitytoolkit.googleapis.com/v1/accounts:lookup", {{"key", "local-api-key"}}));
    EXPECT_EQ(get.status, 404);

    // A text where a text belongs is all that counts: a number is no e-mail.
    HttpResponse wrongType = CallAccounts(Service(), "signUp", {{"email", 5}, {"password", "secret1"}});
    EXPECT_EQ(ErrorMessage(wrongType), "MISSING_EMAIL");
}

// Separates two refusals: no key at all gives 403 with PERMISSION_DENIED, a key that is not the
// configured one gives 400 with API_KEY_INVALID.
TEST_F(AccountsTest, ApiKeyIsRequiredAndOnlyTheConfiguredOnePasses) {
    HttpResponse missing = Call(Service(), 
        Request("POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp", {}, "{}"));
    EXPECT_EQ(missing.status, 403);
    EXPECT_EQ(Json(missing)["error"]["status"], "PERMISSION_DENIED");

    // An empty key counts as no key, and the token endpoint asks for one just like the account
    // methods.
    HttpResponse refresh = Call(Service(), Request("POST", "/securetoken.googleapis.com/v1/token", {{"key", ""}},
                                                    "grant_type=refresh_token&refresh_token=x",
                                                    {{"content-type", "application/x-www-form-urlencoded"}}));
    EXPECT_EQ(refresh.status, 403);

    // Without a key in the settings only the local key passes: the one the client settings carry.
    EXPECT_EQ(CallAccounts(Service(), "signUp", {{"email", "d@b.id"}, {"password", "secret1"}}).status, 200);
    // The last argument replaces the key that the helper sends by default.
    HttpResponse stranger = CallAccounts(Service(), "signUp", {{"email", "e@b.id"}, {"password", "secret1"}}, "k");
    EXPECT_EQ(stranger.status, 400);
    EXPECT_EQ(ErrorMessage(stranger), "API key not valid. Please pass a valid API key.");
    EXPECT_EQ(Json(stranger)["error"]["status"], "INVALID_ARGUMENT");
    EXPECT_EQ(Json(stranger)["error"]["details"][0]["reason"], "API_KEY_INVALID");

    // The setting is followed by a restart so that the service is built with the new key.
    context_.settings["apiKey"] = "the-right-key";
    Restart();
    HttpResponse wrong = CallAccounts(Service(), "signUp", {{"email", "a@b.id"}, {"password", "secret1"}}, "other");
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(ErrorMessage(wrong), "API key not valid. Please pass a valid API key.");
    EXPECT_EQ(CallAccounts(Service(), "signUp", {{"email", "f@b.id"}, {"password", "secret1"}}).status, 400)
        << "the local key is only the default";

    HttpResponse right = CallAccounts(Service(), "signUp", {{"email", "a@b.id"}, {"password", "secret1"}},
                                      "the-right-key");
    EXPECT_EQ(right.status, 200) << right.body;

    // The query has no key here; the x-goog-api-key header is accepted in its place.
    HttpResponse header = Call(Service(), 
        Request("POST", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword", {},
                R"({"email":"a@b.id","password":"secret1"})", {{"x-goog-api-key", "the-right-key"}}));
    EXPECT_EQ(header.status, 200) << header.body;
}

TEST_F(AccountsTest, ThePasswordPolicyStatesTheLengthRuleWithoutEnforcingAPolicy) {
    const std::string path = "/identitytoolkit.googleapis.com/v2/passwordPolicy";
    // The key is checked on this path too, so a stranger's key gets 400 before any policy is
    // shown.
    EXPECT_EQ(Call(Service(), Request("GET", path, {{"key", "other"}})).status, 400);
    HttpResponse policy = Call(Service(), Request("GET", path, {{"key", "local-api-key"}}));
    ASSERT_EQ(policy.status, 200) << policy.body;
    // The same six characters that the WEAK_PASSWORD message names; the two have to change
    // together.
    EXPECT_EQ(Json(policy)["customStrengthOptions"]["minPasswordLength"], 6);
    EXPECT_EQ(Json(policy)["enforcementState"], "OFF");
    EXPECT_EQ(Json(policy)["schemaVersion"], 1);
    EXPECT_EQ(Call(Service(), Request("POST", path, {{"key", "local-api-key"}})).status, 404);
}

TEST_F(AccountsTest, TokensExpireAfterOneHourAndRefreshGivesNewOnes) {
    SignedUp created = SignUp(Service(), "citra@example.com");
    // Tests the edge of the hour from both sides: after 3599 seconds the token is valid, and at
    // exactly 3600 it has expired.
    clock_.AdvanceSeconds(3599);
    EXPECT_EQ(Service().Inspect(created.idToken), IdTokenState::Valid);
    clock_.AdvanceSeconds(1);
    EXPECT_EQ(Service().Inspect(created.idToken), IdTokenState::Expired);
    EXPECT_FALSE(Service().Verify(created.idToken));
    EXPECT_EQ(ErrorMessage(CallAccounts(Service(), "lookup", {{"idToken", created.idToken}})), "TOKEN_EXPIRED");

    // Form body, as the token service documents it.
    HttpResponse form = Call(Service(), Request("POST", "/securetoken.googleapis.com/v1/token", {{"key", "local-api-key"}},
                                                 "grant_type=refresh_token&refresh_token=" +
                                                     encoding::PercentEncode(created.refreshToken),
                                                 {{"content-type", "application/x-www-form-urlencoded"}}));
    ASSERT_EQ(form.status, 200) << form.body;
    nlohmann::json body = Json(form);
    EXPECT_EQ(body["token_type"], "Bearer");
    EXPECT_EQ(body["expires_in"], "3600");
    EXPECT_EQ(body["user_id"], created.uid);
    // The refresh token is not replaced on use. The client keeps the one it has, which is why the
    // JSON request below can send it a second time.
    EXPECT_EQ(body["refresh_token"], created.refreshToken);
    // Both names carry the same token, so a client may read whichever it knows.
    EXPECT_EQ(body["access_token"], body["id_token"]);
    auto claims = Service().Verify(body["id_token"]);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->uid, created.uid);

    // JSON body with the camel-case names some clients send.
    HttpResponse json = Call(Service(), Request(
        "POST", "/securetoken.googleapis.com/v1/token", {{"key", "local-api-key"}},
        nlohmann::json{{"grantType", "refresh_token"}, {"refreshToken", created.refreshToken}}.dump(),
        {{"content-type", "application/json"}}));
    EXPECT_EQ(json.status, 200) << json.body;
}

// The order of the checks shows in the answers: x is no valid refresh token either, yet a missing
// or unsupported grant type is reported first.
TEST_F(AccountsTest, RefreshErrors) {
    const std::pair<std::string, std::string> cases[] = {
        {"refresh_token=x", "MISSING_GRANT_TYPE"},
        {"grant_type=password&refresh_token=x", "INVALID_GRANT_TYPE"},
        {"grant_type=refresh_token", "MISSING_REFRESH_TOKEN"},
        {"grant_type=refresh_token&refresh_token=not-one-of-ours", "INVALID_REFRESH_TOKEN"},
    };
    for (const auto& [body, message] : cases) {
        HttpResponse reply = Call(Service(), Request("POST", "/securetoken.googleapis.com/v1/token", {{"key", "local-api-key"}},
                                                      body, {{"content-type", "application/x-www-form-urlencoded"}}));
        EXPECT_EQ(reply.status, 400) << body;
        EXPECT_EQ(ErrorMessage(reply), message) << body;
    }
}

// Takes a real token apart and puts it together again in ways that must not pass, then checks that
// the untouched token still does.
TEST_F(AccountsTest, ForgedOrForeignTokensAreInvalid) {
    SignedUp created = SignUp(Service(), "dewi@example.com");
    size_t first = created.idToken.find('.');
    size_t second = created.idToken.find('.', first + 1);
    std::string header = created.idToken.substr(0, first);
    std::string signature = created.idToken.substr(second + 1);

    nlohmann::json payload = nlohmann::json::parse(
        *encoding::FromBase64Url(created.idToken.substr(first + 1, second - first - 1)));
    // Both id claims are changed alike, so the payload agrees with itself and only the signature
    // can give it away.
    payload["sub"] = payload["user_id"] = "someone-else";
    std::string otherPayload = encoding::Base64Url(payload.dump());
    // A header that claims no signature is needed. The check must not let the token choose how it
    // is verified.
    std::string unsignedHeader = encoding::Base64Url(R"({"alg":"none","typ":"JWT"})");

    // A second service with the same address and clock but its own data directory, and so its own
    // signing secret. Its token is well formed and differs in who signed it.
    TempDir otherDir;
    ServiceContext otherContext;
    otherContext.dataDir = otherDir.Path();
    AccountsService otherBackend(otherContext, clock_, FastHashing());
    SignedUp foreign = SignUp(otherBackend, "dewi@example.com");

    // The cases cover wrong signatures, wrong numbers of parts and texts that are no token. The
    // one of 20000 characters has no dot in it and must be refused like the rest.
    const std::pair<const char*, std::string> cases[] = {
        {"payload changed", header + "." + otherPayload + "." + signature},
        {"alg none", unsignedHeader + "." + otherPayload + "."},
        {"signature dropped", header + "." + otherPayload},
        {"signed by another backend", foreign.idToken},
        {"empty", ""},
        {"garbage", "not a token"},
        {"four parts", created.idToken + ".x"},
        {"huge", std::string(20000, 'a')},
    };
    for (const auto& [name, token] : cases) {
        EXPECT_EQ(Service().Inspect(token), IdTokenState::Invalid) << name;
        EXPECT_FALSE(Service().Verify(token)) << name;
    }
    // The untouched token is valid at the same moment, so the refusals above come from the changes
    // and not from the clock or the account.
    EXPECT_EQ(Service().Inspect(created.idToken), IdTokenState::Valid);
}

TEST_F(AccountsTest, VerificationMailConfirmsTheAddressOnce) {
    SignedUp created = SignUp(Service(), "eka@example.com");
    HttpResponse sent = CallAccounts(Service(), "sendOobCode", {{"requestType", "VERIFY_EMAIL"}, {"idToken", created.idToken}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(Json(sent)["email"], "eka@example.com");

    // The outbox is read from the data directory while the service is still running, so the mail
    // must be on disk once the request has been answered.
    auto mails = accounts::ReadOutbox(dir_.Path());
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, "eka@example.com");
    EXPECT_EQ(mails[0].requestType, "VERIFY_EMAIL");
    ASSERT_EQ(mails[0].link.rfind("http://127.0.0.1:9/__/auth/action?mode=verifyEmail&oobCode=", 0), 0u);
    EXPECT_NE(mails[0].body.find(mails[0].link), std::string::npos);
    // "oobCode=" has 8 characters and is the last parameter, so the rest of the link is the code.
    std::string code = mails[0].link.substr(mails[0].link.find("oobCode=") + 8);

    // The update carries no ID token: whoever holds the code has received the mail, and that is
    // all that is to be proved.
    HttpResponse applied = CallAccounts(Service(), "update", {{"oobCode", code}});
    ASSERT_EQ(applied.status, 200) << applied.body;
    EXPECT_EQ(Json(applied)["emailVerified"], true);
    // The token from before the verification still works here. Confirming an address ends no
    // session, and lookup reports the stored account, not the token's older claim.
    HttpResponse lookup = CallAccounts(Service(), "lookup", {{"idToken", created.idToken}});
    EXPECT_EQ(Json(lookup)["users"][0]["emailVerified"], true);

    // Applying the code used it up, so the same request is now refused.
    EXPECT_EQ(ErrorMessage(CallAccounts(Service(), "update", {{"oobCode", code}})), "INVALID_OOB_CODE");
}

TEST_F(AccountsTest, AnAddressChangeTakesEffectThroughTheMailToTheNewAddress) {
    SignedUp user = SignUp(Service(), "fajar@example.com");
    SignUp(Service(), "gita@example.com");
    // The body is taken by value because the request type and token are added to it; each case
    // then names only what differs.
    auto ask = [&](nlohmann::json body) {
        body["requestType"] = "VERIFY_AND_CHANGE_EMAIL";
        body["idToken"] = user.idToken;
        return CallAccounts(Service(), "sendOobCode", body);
    };
    const ErrorCase refusals[] = {
        {"no new address", "", nlohmann::json::object(), "MISSING_NEW_EMAIL"},
        {"not an address", "", {{"newEmail", "fajar.example.com"}}, "INVALID_NEW_EMAIL"},
        {"another's address", "", {{"newEmail", "Gita@example.com"}}, "EMAIL_EXISTS"},
    };
    // None of these refusals may send a mail; the outbox is expected to hold exactly one after the
    // accepted request below.
    for (const ErrorCase& c : refusals) EXPECT_EQ(ErrorMessage(ask(c.body)), c.message) << c.name;

    HttpResponse sent = ask({{"newEmail", "Fajar.New@example.com"}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    // The reply names the present address while the mail goes to the new one, since it is the new
    // address that has to be proved.
    EXPECT_EQ(Json(sent)["email"], "fajar@example.com");
    auto mails = accounts::ReadOutbox(dir_.Path());
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, "fajar.new@example.com");
    ASSERT_EQ(mails[0].link.rfind("http://127.0.0.1:9/__/auth/action?mode=verifyAndChangeEmail&oobCode=", 0), 0u);
    const std::string code = mails[0].link.substr(mails[0].link.find("oobCode=") + 8);
    EXPECT_EQ(Json(CallAccounts(Service(), "lookup", {{"idToken", user.idToken}}))["users"][0]["email"], "fajar@example.com")
        << "nothing changes before the new address is confirmed";

    clock_.AdvanceSeconds(1); // revocation counts whole seconds
    HttpResponse applied = CallAccounts(Service(), "update", {{"oobCode", code}});
    ASSERT_EQ(applied.status, 200) << applied.body;
    EXPECT_EQ(Json(applied)["email"], "fajar.new@example.com");
    EXPECT_EQ(ErrorMessage(CallAccounts(Service(), "lookup", {{"idToken", user.idToken}})), "TOKEN_EXPIRED")
        << "sessions end as after any change of the sign-in address";
    HttpResponse signedIn = CallAccounts(Service(), "signInWithPassword", {{"email", "fajar.new@example.com"}, {"password", "secret1"}});
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    EXPECT_EQ(Json(signedIn)["localId"], user.uid);
    // The new address counts as verified at once, because the code could only be read there.
    EXPECT_TRUE(Service().Verify(Json(signedIn)["idToken"])->emailVerified);
    EXPECT_EQ(ErrorMessage(CallAccounts(Service(), "update", {{"oobCode", code}})), "INVALID_OOB_CODE") << "a code works once";
}

// A new address has to be free twice: when the mail is asked for and again when its code is
// applied. Between the two somebody else may sign up with it, as happens here.
TEST_F(AccountsTest, AnAddressTakenAfterTheChangeMailWentOutIsNotTakenOver) {
    SignedUp user = SignUp(Service(), "hana@example.com");
    ASSERT_EQ(CallAccounts(Service(), "sendOobCode", {{"requestType", "VERIFY_AND_CHANGE_EMAIL"}, {"idToken", user.idToken},
                                                      {"newEmail", "wanted@example.com"}})
                  .status,
              200);
    SignUp(Service(), "wanted@example.com");
    const std::string link = accounts::ReadOutbox(dir_.Path()).at(0).link;
    EXPECT_EQ(ErrorMessage(CallAccounts(Service(), "update", {{"oobCode", link.substr(link.find("oobCode=") + 8)}})),
              "EMAIL_EXISTS");
    // The refused change leaves the account as it was, so the old address still signs in.
    EXPECT_EQ(CallAccounts(Service(), "signInWithPassword", {{"email", "hana@example.com"}, {"password", "secret1"}}).status, 200);
}

TEST_F(AccountsTest, SignInMethodsOfAnAddress) {
    SignUp(Service(), "indra@example.com");
    // The helper names the method once, so the calls below differ only in their body.
    auto methods = [&](const nlohmann::json& body) { return CallAccounts(Service(), "createAuthUri", body); };
    HttpResponse known = methods({{"identifier", "Indra@example.com"}, {"continueUri", "http://localhost"}});
    ASSERT_EQ(known.status, 200) << known.body;
    EXPECT_EQ(Json(known)["registered"], true);
    // The address was asked for with a capital letter and is still found. An address without an
    // account gets an empty list, not a missing field.
    EXPECT_EQ(Json(known)["signinMethods"], nlohmann::json::array({"password"}));
    HttpResponse unknown = methods({{"identifier", "nobody@example.com"}, {"continueUri", "http://localhost"}});
    EXPECT_EQ(Json(unknown)["registered"], false);
    EXPECT_EQ(Json(unknown)["signinMethods"], nlohmann::json::array());

    const ErrorCase refusals[] = {
        {"no address", "", {{"continueUri", "http://localhost"}}, "MISSING_IDENTIFIER"},
        {"no continue address", "", {{"identifier", "indra@example.com"}}, "MISSING_CONTINUE_URI"},
        {"not an address", "", {{"identifier", "indra"}, {"continueUri", "http://localhost"}}, "INVALID_IDENTIFIER"},
        {"a provider's page", "", {{"providerId", "facebook.com"}, {"continueUri", "http://localhost"}}, "OPERATION_NOT_ALLOWED"},
    };
    for (const ErrorCase& c : refusals) EXPECT_EQ(ErrorMessage(methods(c.body)), c.message) << c.name;

    // With this setting the reply must not tell whether an account exists. The fields are left out
    // altogether, since even a fixed value would be a statement about the address.
    context_.settings["emailEnumerationProtection"] = true;
    Restart();
    nlohmann::json told = Json(methods({{"identifier", "indra@example.com"}, {"continueUri", "http://localhost"}}));
    EXPECT_EQ(told["kind"], "identitytoolkit#CreateAuthUriResponse");
    EXPECT_FALSE(told.contains("registered")) << told;
    EXPECT_FALSE(told.contains("signinMethods")) << told;
}

TEST_F(AccountsTest, VerificationCodesExpire) {
    SignedUp created = SignUp(Service(), "fajar@example.com");
    CallAccounts(Service(), "sendOobCode", {{"requestType", "VERIFY_EMAIL"}, {"idToken", created.idToken}});
    std::string link = accounts::ReadOutbox(dir_.Path()).at(0).link;
    // 3 * 24 * 3600 = 259200 seconds. At exactly three days the code is already too old, and the
    // answer is a different one from that for an unknown or used code.
    clock_.AdvanceSeconds(3 * 24 * 3600);
    EXPECT_EQ(ErrorMessage(CallAccounts(Service(), "update", {{"oobCode", link.substr(link.find("oobCode=") + 8)}})),
              "EXPIRED_OOB_CODE");
}

TEST_F(AccountsTest, PasswordResetThroughTheMailedLinkPage) {
    SignUp(Service(), "gita@example.com");
    // The address is written in capitals and still reaches the account.
    HttpResponse sent = CallAccounts(Service(), "sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "GITA@example.com"}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    auto mail = accounts::ReadOutbox(dir_.Path()).at(0);
    EXPECT_EQ(mail.requestType, "PASSWORD_RESET");
    std::string code = mail.link.substr(mail.link.find("oobCode=") + 8);

    // Opening the page must not use up the code, because the form sends the same code again.
    HttpResponse form = Call(Service(), Request("GET", "/__/auth/action", {{"mode", "resetPassword"}, {"oobCode", code}}));
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.contentType.find("text/html"), std::string::npos);
    EXPECT_NE(form.body.find("name=\"newPassword\""), std::string::npos);

    // Three characters are too few. The refusal keeps the code usable, so the customer can try
    // again from the same mail.
    HttpResponse weak = Call(Service(), Request("POST", "/__/auth/action", {}, "mode=resetPassword&oobCode=" + code + "&newPassword=123",
                                                 {{"content-type", "application/x-www-form-urlencoded"}}));
    EXPECT_EQ(weak.status, 400);

    // %2B is an encoded plus sign, so the password saved is "baru+123", the one used to sign in
    // below. Decoding wrongly, for instance to a space, would lock the customer out.
    HttpResponse saved = Call(Service(), Request("POST", "/__/auth/action", {},
                                                  "mode=resetPassword&oobCode=" + code + "&newPassword=baru%2B123",
                                                  {{"content-type", "application/x-www-form-urlencoded"}}));
    EXPECT_EQ(saved.status, 200) << saved.body;

    EXPECT_EQ(ErrorMessage(CallAccounts(Service(), "signInWithPassword", {{"email", "gita@example.com"}, {"password", "secret1"}})),
              "INVALID_PASSWORD");
    EXPECT_EQ(CallAccounts(Service(), "signInWithPassword", {{"email", "gita@example.com"}, {"password", "baru+123"}}).status, 200);
    // The page and the endpoint share the same codes: one used on the page is refused here.
    EXPECT_EQ(ErrorMessage(CallAccounts(Service(), "resetPassword", {{"oobCode", code}, {"newPassword", "again123"}})),
              "INVALID_OOB_CODE");
}

TEST_F(AccountsTest, PasswordResetThroughTheEndpoint) {
    SignUp(Service(), "hana@example.com");
    CallAccounts(Service(), "sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "hana@example.com"}});
    std::string link = accounts::ReadOutbox(dir_.Path()).at(0).link;
    std::string code = link.substr(link.find("oobCode=") + 8);
    // "short" has five characters, one below the limit, and the refusal leaves the code valid for
    // the next call.
    EXPECT_EQ(ErrorMessage(CallAccounts(Service(), "resetPassword", {{"oobCode", code}, {"newPassword", "short"}})),
              "WEAK_PASSWORD : Password should be at least 6 characters");
    HttpResponse reset = CallAccounts(Service(), "resetPassword", {{"oobCode", code}, {"newPassword", "longer1"}});
    ASSERT_EQ(reset.status, 200) << reset.body;
    EXPECT_EQ(Json(reset)["email"], "hana@example.com");
    EXPECT_EQ(CallAccounts(Service(), "signInWithPassword", {{"email", "hana@example.com"}, {"password", "longer1"}}).status, 200);
}

// The reply to a sign-up can be lost after the account was stored (the
// connection dropped, the server restarted): the client sends it again.
TEST_F(AccountsTest, ASignUpSentAgainSoonWithItsPasswordIsAnsweredAsTheFirst) {
    // Follows one account through the conditions for accepting a repeated sign-up: the same
    // address, the same password, soon after the first, and no password change in between. If one
    // of them fails, the answer is EMAIL_EXISTS.
    SignedUp first = SignUp(Service(), "eko@example.com");
    auto again = [this](const std::string& email, const std::string& password) {
        return CallAccounts(Service(), "signUp", {{"email", email}, {"password", password}, {"returnSecureToken", true}});
    };
    clock_.AdvanceSeconds(30);
    // Still within the window, and in another case, so the address is compared in its normalized
    // form.
    HttpResponse repeated = again("Eko@Example.com", "secret1");
    ASSERT_EQ(repeated.status, 200) << repeated.body;
    EXPECT_EQ(Json(repeated)["kind"], "identitytoolkit#SignupNewUserResponse");
    EXPECT_EQ(Json(repeated)["localId"], first.uid);
    // The reply is like the first but not a copy: it opens a new session for the same account.
    EXPECT_NE(Json(repeated)["refreshToken"], first.refreshToken);
    HttpResponse lookup = CallAccounts(Service(), "lookup", {{"idToken", Json(repeated)["idToken"]}});
    ASSERT_EQ(lookup.status, 200) << lookup.body;
    EXPECT_EQ(Json(lookup)["users"][0]["localId"], first.uid);
    // The repeat must not have stored a second account.
    EXPECT_EQ(Service().Store().Users().size(), 1u);

    EXPECT_EQ(ErrorMessage(again("eko@example.com", "secret2")), "EMAIL_EXISTS") << "another password";
    // The constant is in milliseconds and the clock moves in seconds. With the 30 seconds from
    // before, the sign-up now lies the whole window plus 30 seconds back.
    clock_.AdvanceSeconds(AccountsService::kRepeatedSignUpWindowMs / 1000);
    EXPECT_EQ(ErrorMessage(again("eko@example.com", "secret1")), "EMAIL_EXISTS") << "long after";

    SignedUp second = SignUp(Service(), "eka@example.com");
    clock_.AdvanceSeconds(1);
    ASSERT_EQ(CallAccounts(Service(), "update", {{"idToken", second.idToken}, {"password", "changed1"}}).status, 200);
    // The password sent is the right one and only a second has passed, yet this is no repeat of
    // the sign-up, which was made with another password.
    EXPECT_EQ(ErrorMessage(again("eka@example.com", "changed1")), "EMAIL_EXISTS") << "its password changed since";
}

TEST_F(AccountsTest, UpdateChangesProfileAndCredentials) {
    SignedUp first = SignUp(Service(), "indah@example.com");
    SignUp(Service(), "joko@example.com");

    HttpResponse named = CallAccounts(Service(), "update", {{"idToken", first.idToken}, {"displayName", "Indah"}});
    ASSERT_EQ(named.status, 200) << named.body;
    EXPECT_EQ(Json(named)["displayName"], "Indah");
    EXPECT_FALSE(Json(named).contains("idToken")); // nothing about signing in changed

    // Both refused updates leave the session alone; the same token is used for the accepted change
    // that follows.
    EXPECT_EQ(ErrorMessage(CallAccounts(Service(), "update", {{"idToken", first.idToken}, {"email", "joko@example.com"}})),
              "EMAIL_EXISTS");
    EXPECT_EQ(ErrorMessage(CallAccounts(Service(), "update", {{"idToken", first.idToken}, {"password", "123"}})),
              "WEAK_PASSWORD : Password should be at least 6 characters");

    HttpResponse changed = CallAccounts(Service(), "update", {{"idToken", first.idToken}, {"password", "newsecret"}});
    ASSERT_EQ(changed.status, 200) << changed.body;
    // A credential change ends earlier sessions, so the reply has to bring a token the caller can
    // go on with.
    EXPECT_TRUE(Service().Verify(Json(changed)["idToken"]));
    EXPECT_EQ(CallAccounts(Service(), "signInWithPassword", {{"email", "indah@example.com"}, {"password", "newsecret"}}).status, 200);
}

TEST_F(AccountsTest, ProfileFieldsAreSetByTextsClearedByNullAndKeptWhenAbsent) {
    SignedUp user = SignUp(Service(), "kartika@example.com");
    // Takes the fields by value, adds the token and returns the reply, so each step lists only the
    // fields it is about.
    auto update = [&](nlohmann::json fields) {
        fields["idToken"] = user.idToken;
        HttpResponse reply = CallAccounts(Service(), "update", fields);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return Json(reply);
    };
    // Reads the account back through lookup, so the checks see what was stored and not merely what
    // the update reply said.
    auto stored = [&] { return Json(CallAccounts(Service(), "lookup", {{"idToken", user.idToken}}))["users"][0]; };

    update({{"displayName", "Kartika"}, {"photoUrl", "https://example.com/k.png"}});
    update({{"photoUrl", "https://example.com/k2.png"}});
    EXPECT_EQ(stored()["displayName"], "Kartika") << "a field the update does not name is kept";

    // A null is a request to clear, unlike a field that is absent. The cleared field comes back as
    // an empty string, not as null or missing.
    nlohmann::json cleared = update({{"displayName", nullptr}, {"photoUrl", nullptr}});
    EXPECT_EQ(cleared["displayName"], "");
    EXPECT_EQ(cleared["photoUrl"], "");
    EXPECT_EQ(stored()["displayName"], "");
    EXPECT_EQ(stored()["photoUrl"], "");

    update({{"displayName", "Kartika"}, {"photoUrl", "https://example.com/k.png"}});
    // The other way to clear a field, by naming it in a list. The display name, not listed, has to
    // stay.
    update({{"deleteAttribute", {"PHOTO_URL"}}});
    EXPECT_EQ(stored()["displayName"], "Kartika");
    EXPECT_EQ(stored()["photoUrl"], "");
}

TEST_F(AccountsTest, EnumerationProtectionAnswersKnownAndUnknownAddressesAlike) {
    // Set before the first Service() call, so the service is built with it and no restart is
    // needed.
    context_.settings["emailEnumerationProtection"] = true;
    SignUp(Service(), "lestari@example.com");
    // A wrong password and an unknown address must give the very same message. Sign-up with a
    // taken address still says EMAIL_EXISTS under this setting, and the password differs so that
    // it is not taken for a repeated sign-up.
    const ErrorCase refusals[] = {
        {"wrong password", "signInWithPassword", {{"email", "lestari@example.com"}, {"password", "secret2"}},
         "INVALID_LOGIN_CREDENTIALS"},
        {"unknown address", "signInWithPassword", {{"email", "nobody@example.com"}, {"password", "secret1"}},
         "INVALID_LOGIN_CREDENTIALS"},
        {"taken address", "signUp", {{"email", "lestari@example.com"}, {"password", "secret2"}}, "EMAIL_EXISTS"},
    };
    for (const ErrorCase& c : refusals) EXPECT_EQ(ErrorMessage(CallAccounts(Service(), c.method, c.body)), c.message) << c.name;
    // The right password still works; the setting changes only the refusals.
    EXPECT_EQ(CallAccounts(Service(), "signInWithPassword", {{"email", "lestari@example.com"}, {"password", "secret1"}}).status,
              200);

    auto reset = [&](const std::string& email) {
        return CallAccounts(Service(), "sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", email}});
    };
    HttpResponse known = reset("lestari@example.com");
    HttpResponse unknown = reset("Nobody@Example.com");
    EXPECT_EQ(known.status, 200) << known.body;
    EXPECT_EQ(unknown.status, 200) << unknown.body;
    // The whole reply is compared, so an extra field that tells the two cases apart would fail
    // here. The address comes back in lower case although it was sent with capitals.
    EXPECT_EQ(Json(unknown), (nlohmann::json{{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"},
                                             {"email", "nobody@example.com"}}));
    EXPECT_EQ(Json(known)["kind"], Json(unknown)["kind"]);
    auto outbox = Service().Store().Outbox();
    // The difference shows only in the store: both requests were answered with 200, but one mail
    // was written.
    ASSERT_EQ(outbox.size(), 1u) << "nobody is mailed for an address without an account";
    EXPECT_EQ(outbox[0].to, "lestari@example.com");
}

TEST_F(AccountsTest, DeletedAccountsLoseTheirSessions) {
    SignedUp created = SignUp(Service(), "kiki@example.com");
    HttpResponse deleted = CallAccounts(Service(), "delete", {{"idToken", created.idToken}});
    ASSERT_EQ(deleted.status, 200) << deleted.body;
    // The token has not expired and is correctly signed, but its account is gone, and the reply
    // says so instead of calling the token invalid.
    EXPECT_EQ(ErrorMessage(CallAccounts(Service(), "lookup", {{"idToken", created.idToken}})), "USER_NOT_FOUND");
    HttpResponse refresh = Call(Service(), Request("POST", "/securetoken.googleapis.com/v1/token", {{"key", "local-api-key"}},
                                                    "grant_type=refresh_token&refresh_token=" + created.refreshToken,
                                                    {{"content-type", "application/x-www-form-urlencoded"}}));
    EXPECT_EQ(ErrorMessage(refresh), "USER_NOT_FOUND");
    // Signing up also shows that nothing of the deleted account still holds the address.
    EXPECT_EQ(SignUp(Service(), "kiki@example.com").uid.size(), 28u); // the address is free again
}

// Older clients use other paths and method names: signupNewUser stands for signUp and
// verifyPassword for signInWithPassword. The second call signs in to the account the first one
// made.
TEST_F(AccountsTest, LegacyMethodNamesReachTheSameOperations) {
    HttpResponse reply = Call(Service(), Request("POST", "/www.googleapis.com/identitytoolkit/v3/relyingparty/signupNewUser",
                                                  {{"key", "local-api-key"}}, R"({"email":"lina@example.com","password":"secret1"})"));
    ASSERT_EQ(reply.status, 200) << reply.body;
    HttpResponse signIn = Call(Service(), Request("POST", "/www.googleapis.com/identitytoolkit/v3/relyingparty/verifyPassword",
                                                   {{"key", "local-api-key"}}, R"({"email":"lina@example.com","password":"secret1"})"));
    EXPECT_EQ(signIn.status, 200) << signIn.body;
}

TEST_F(AccountsTest, AccountsAndSecretSurviveARestartAndStayOutOfTheFiles) {
    // The password is an unusual text, so finding it in the files later could not be a
    // coincidence.
    SignedUp created = SignUp(Service(), "mira@example.com", "rahasia-mira");
    Restart();
    // The token was signed before the restart. It can only be valid now if the signing secret was
    // read back from disk and not made anew.
    EXPECT_EQ(Service().Inspect(created.idToken), IdTokenState::Valid);
    EXPECT_EQ(CallAccounts(Service(), "signInWithPassword", {{"email", "mira@example.com"}, {"password", "rahasia-mira"}}).status,
              200);

    struct stat info{};
    ASSERT_EQ(::stat((dir_.Path() / AccountsService::kSecretFileName).c_str(), &info), 0);
    // Masking with 0777 leaves just the permission bits; 0600 means that only the owner may read
    // or write the secret.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    Restart(); // let SQLite fold its log into the file
    std::string files;
    // Joins the raw bytes of all files in the directory into one text, so the search below covers
    // the database and whatever lies beside it, whatever the names.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        std::ifstream in(entry.path(), std::ios::binary);
        files.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Neither the password nor the refresh token may be on disk in plain form, although both can
    // still be checked after a restart.
    EXPECT_EQ(files.find("rahasia-mira"), std::string::npos);
    EXPECT_EQ(files.find(created.refreshToken), std::string::npos);

    // No service is running at this point: the list is read straight from the data directory.
    auto users = accounts::ListUsers(dir_.Path());
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].email, "mira@example.com");
    EXPECT_EQ(users[0].uid, created.uid);
}

} // namespace
} // namespace backend::testing
