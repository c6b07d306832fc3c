// The identity providers' OAuth 2.0 flow with PKCE as a desktop client runs
// it (the sign-in page, the redirect, the code exchange, the profile reads)
// and the accounts service's sign-in with the provider's credential.

#include <string>
#include <vector>

#include "backend/common/Encoding.h"
#include "backend/providers/ProvidersService.h"
#include "tests/backend/accounts_test_support.h"

namespace backend::testing {
namespace {

using providers::ProvidersService;

// RFC 7636, appendix B.
constexpr const char* kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
// The unpadded base64url form of the SHA-256 of kVerifier. The page receives this one and the
// token endpoint the verifier, so changing either alone makes the exchanges fail.
constexpr const char* kChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
// Nothing has to listen here: the tests read the code or the error out of the Location header
// instead of following the redirect.
constexpr const char* kRedirect = "http://127.0.0.1:45123/callback";

// Gives "" when there is no such header, which the tests use to show that an answer did not
// redirect.
std::string Location(const HttpResponse& response) {
    for (const auto& [name, value] : response.headers)
        if (name == "Location") return value;
    return "";
}

// The query of an address, decoded.
std::map<std::string, std::string> QueryOf(const std::string& address) {
    auto question = address.find('?');
    if (question == std::string::npos) return {};
    // A query that does not parse becomes an empty map, so the test fails on a missing value
    // instead of on reading an empty optional.
    return encoding::ParseFormBody(address.substr(question + 1)).value_or(std::map<std::string, std::string>{});
}

// Keeps a field whose value is empty, as "name=". The token endpoint cases rely on this to send a
// blank code or verifier.
std::string Form(const std::map<std::string, std::string>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += encoding::PercentEncode(name) + "=" + encoding::PercentEncode(value);
    }
    return body;
}

// What differs between the two providers in the sign-in flow, so that one set of helpers can drive
// both.
struct Paths {
    std::string authorize, token, clientId;
};
const Paths kFacebook{"/facebook/dialog/oauth", "/facebook/oauth/access_token", "local-facebook-app"};
const Paths kTwitter{"/twitter/i/oauth2/authorize", "/twitter/2/oauth2/token", "local-twitter-client"};

// Joins the two services as a server would: the providers service issues access tokens, and the
// accounts service has them looked up through the context's federatedIdentity callback. Both get
// the same clock, and their data lives in a directory made for the test.
class ProvidersTest : public ::testing::Test {
protected:
    ProvidersTest() {
        context_.dataDir = dir_.Path();
        context_.publicBaseUrl = "http://127.0.0.1:9";
        providers_ = std::make_unique<ProvidersService>(context_, clock_);
        // Set before the accounts service is built, so the context it receives already has the
        // lookup. The callback goes through this and reads providers_ when it is called.
        context_.federatedIdentity = [this](const std::string& providerId, const std::string& token) {
            return providers_->Lookup(providerId, token);
        };
        accounts_ = std::make_unique<accounts::AccountsService>(context_, clock_, FastHashing());
    }

    // A complete, valid request. Tests spoil one field at a time, so a refusal can be put down to
    // that field.
    std::map<std::string, std::string> AuthorizationFields(const Paths& p, const std::string& state = "s1") {
        return {{"response_type", "code"}, {"client_id", p.clientId}, {"redirect_uri", kRedirect},
                {"state", state},          {"code_challenge", kChallenge}, {"code_challenge_method", "S256"},
                {"scope", "email"}};
    }

    // The sign-in page's answer to a person who filled it in.
    HttpResponse Submit(const Paths& p, std::map<std::string, std::string> fields) {
        return Call(*providers_, Request("POST", p.authorize, {}, Form(fields),
                                         {{"content-type", "application/x-www-form-urlencoded"}}));
    }

    // A code for the account (made with name when given), through the page.
    std::string CodeFor(const Paths& p, const std::string& account, const std::string& name = "",
                        const std::string& gender = "") {
        // The page's hidden fields are rebuilt here rather than read out of its HTML, then the
        // person's entries are added. Without a name the account must already exist; otherwise the
        // page comes back with 200 and the check for 302 fails.
        auto fields = AuthorizationFields(p);
        fields["account"] = account;
        fields["name"] = name;
        fields["gender"] = gender;
        fields["decision"] = "allow";
        HttpResponse answer = Submit(p, fields);
        EXPECT_EQ(answer.status, 302) << answer.body;
        auto query = QueryOf(Location(answer));
        // The state has to come back unchanged, since a client uses it to match the answer to its
        // own request.
        EXPECT_EQ(query["state"], "s1");
        return query["code"];
    }

    HttpResponse Exchange(const Paths& p, const std::string& code, std::map<std::string, std::string> changes = {}) {
        std::map<std::string, std::string> fields{{"grant_type", "authorization_code"},
                                                  {"code", code},
                                                  {"redirect_uri", kRedirect},
                                                  {"client_id", p.clientId},
                                                  {"code_verifier", kVerifier}};
        // Replaces a default or adds a field, but never removes one: {"code", ""} sends a blank
        // code, not a request without the field.
        for (auto& [name, value] : changes) fields[name] = value;
        return Call(*providers_, Request("POST", p.token, {}, Form(fields),
                                         {{"content-type", "application/x-www-form-urlencoded"}}));
    }

    std::string AccessToken(const Paths& p, const std::string& account, const std::string& name = "",
                            const std::string& gender = "") {
        // Runs the whole flow, page and exchange, so every call spends a fresh code. Calling it
        // again for the same account gives a token from a second sign-in.
        HttpResponse reply = Exchange(p, CodeFor(p, account, name, gender));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return Json(reply).value("access_token", "");
    }

    HttpResponse SignInWithIdp(const std::string& postBody, const std::string& idToken = "") {
        nlohmann::json body{{"requestUri", "http://localhost"}, {"postBody", postBody}, {"returnSecureToken", true}};
        // With an ID token the request links the provider to that signed-in account; without one
        // it is a plain sign-in. The field is left out when empty, so the service is not handed a
        // blank token.
        if (!idToken.empty()) body["idToken"] = idToken;
        return CallAccounts(*accounts_, "signInWithIdp", body);
    }

    // Declared before the services, so it outlives them and the directory is still there while
    // they are being destroyed.
    TempDir dir_;
    ManualClock clock_;
    ServiceContext context_;
    std::unique_ptr<ProvidersService> providers_;
    std::unique_ptr<accounts::AccountsService> accounts_;
};

TEST_F(ProvidersTest, ThePageIsAFormThatCarriesTheRequestAndOffersAllowAndCancel) {
    HttpResponse page = Call(*providers_, Request("GET", kFacebook.authorize, AuthorizationFields(kFacebook)));
    ASSERT_EQ(page.status, 200) << page.body;
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    for (const char* part : {"<form method=\"post\" action=\"/facebook/dialog/oauth\">", "name=\"account\"",
                             "<input type=\"hidden\" name=\"state\" value=\"s1\">",
                             "value=\"allow\">Allow</button>", "value=\"cancel\" formnovalidate>Cancel</button>"})
        EXPECT_NE(page.body.find(part), std::string::npos) << part << "\n" << page.body;
    // The challenge has to travel through the form, because the POST that issues the code is a
    // request of its own.
    EXPECT_NE(page.body.find(kChallenge), std::string::npos);

    // What the page shows is escaped: a state cannot write markup into it.
    auto hostile = AuthorizationFields(kFacebook, "\"><script>x</script>");
    // Unescaped, the state's leading quote and bracket would close the hidden input and start a
    // script element. The search covers the whole page, so it also relies on the page having no
    // plain script tag of its own.
    HttpResponse escaped = Call(*providers_, Request("GET", kFacebook.authorize, hostile));
    EXPECT_EQ(escaped.body.find("<script>"), std::string::npos);
}

TEST_F(ProvidersTest, TheFirstProviderSignsInAndAnswersTheProfileQueryAndThePicture) {
    // The address is typed in mixed case on purpose: the profile below must give it in lower case.
    const std::string token = AccessToken(kFacebook, "Rina@Example.com", "Rina Wati", "female");
    ASSERT_FALSE(token.empty());

    HttpResponse me = Call(*providers_, Request("GET", "/facebook/graph/me",
                                                {{"fields", "email,name,picture,gender"}, {"access_token", token}}));
    ASSERT_EQ(me.status, 200) << me.body;
    nlohmann::json profile = Json(me);
    EXPECT_EQ(profile["email"], "rina@example.com");
    EXPECT_EQ(profile["name"], "Rina Wati");
    EXPECT_EQ(profile["gender"], "female");
    const std::string id = profile.value("id", "");
    ASSERT_EQ(id.size(), 15u);
    // The address is made from the context's publicBaseUrl, not from the request, so a client gets
    // one it can reach from outside.
    EXPECT_EQ(profile["picture"]["data"]["url"], "http://127.0.0.1:9/facebook/graph/" + id + "/picture?type=large");

    // Fetched without a token, as an image view given just the address would do.
    HttpResponse picture = Call(*providers_, Request("GET", "/facebook/graph/" + id + "/picture", {{"type", "large"}}));
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/jpeg");
    // Stops the test before substr if the body is too short. FF D8 are the two bytes every JPEG
    // file starts with.
    ASSERT_GE(picture.body.size(), 2u);
    EXPECT_EQ(picture.body.substr(0, 2), "\xFF\xD8");

    // The same token in the header reads the same account; a strange one reads nothing.
    HttpResponse byHeader = Call(*providers_, Request("GET", "/facebook/graph/me", {{"fields", "name"}}, "",
                                                      {{"authorization", "Bearer " + token}}));
    EXPECT_EQ(Json(byHeader)["id"], id);
    HttpResponse strange = Call(*providers_, Request("GET", "/facebook/graph/me", {{"access_token", "nope"}}));
    EXPECT_EQ(strange.status, 400);
    // 190 is the code Facebook's Graph API uses for an access token that is not valid, so client
    // code that checks for it works here too.
    EXPECT_EQ(Json(strange)["error"]["code"], 190);
}

TEST_F(ProvidersTest, AProfileReplyLeavesOutWhatTheAccountDoesNotHave) {
    // An account made by the shop without an address or a gender.
    providers::ProviderStore store(dir_.Path());
    // Added through a second store on the same directory while the service is running, so the
    // service has to find accounts that it did not create itself.
    auto bare = store.AddAccount("facebook", "", "No Mail", "", clock_());
    ASSERT_TRUE(bare);
    // With no address to type, the account's id is entered on the page instead.
    const std::string token = AccessToken(kFacebook, bare->id);
    nlohmann::json profile = Json(Call(*providers_, Request("GET", "/facebook/graph/me",
                                                            {{"fields", "email,name,picture,gender"}, {"access_token", token}})));
    // The key itself must be missing. A null or an empty string would look to a client like a
    // value.
    EXPECT_FALSE(profile.contains("email")) << profile;
    EXPECT_FALSE(profile.contains("gender")) << profile;
    EXPECT_EQ(profile["name"], "No Mail");
    EXPECT_EQ(profile["id"], bare->id);
}

TEST_F(ProvidersTest, TheSecondProviderGivesTheUserAndItsAddressOnlyWhenAsked) {
    const std::string token = AccessToken(kTwitter, "budi@example.com", "Budi Santoso");
    const std::map<std::string, std::string> bearer{{"authorization", "Bearer " + token}};
    nlohmann::json me = Json(Call(*providers_, Request("GET", "/twitter/api/2/users/me", {}, "", bearer)));
    EXPECT_EQ(me["data"]["name"], "Budi Santoso");
    EXPECT_EQ(me["data"]["username"], "budi");
    const std::string id = me["data"].value("id", "");
    EXPECT_FALSE(id.empty());

    nlohmann::json withEmail = Json(Call(*providers_, Request("GET", "/twitter/api/1.1/account/verify_credentials.json",
                                                              {{"include_email", "true"}}, "", bearer)));
    EXPECT_EQ(withEmail["email"], "budi@example.com");
    EXPECT_EQ(withEmail["id_str"], id);
    nlohmann::json without = Json(Call(*providers_, Request("GET", "/twitter/api/1.1/account/verify_credentials.json", {}, "", bearer)));
    EXPECT_FALSE(without.contains("email"));

    // A token of one provider means nothing to the other.
    EXPECT_EQ(Call(*providers_, Request("GET", "/facebook/graph/me", {{"access_token", token}})).status, 400);
    // A request with no token at all gets 401 here, while the first provider answers a token it
    // does not know with 400.
    EXPECT_EQ(Call(*providers_, Request("GET", "/twitter/api/2/users/me")).status, 401);
}

TEST_F(ProvidersTest, TheTokenEndpointRefusesACodeThatDoesNotFitOrWasUsed) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> changes;
        int status;
        const char* error;
    };
    // Each row spoils one field of an otherwise valid exchange. The 43 letters matter: that is the
    // shortest verifier RFC 7636 allows, so the row passes the format check and fails on the
    // comparison with invalid_grant, while "abc" already fails the format with invalid_request.
    const std::vector<Case> cases = {
        {"another verifier", {{"code_verifier", std::string(43, 'a')}}, 400, "invalid_grant"},
        {"no verifier", {{"code_verifier", ""}}, 400, "invalid_request"},
        {"a short verifier", {{"code_verifier", "abc"}}, 400, "invalid_request"},
        {"another answer address", {{"redirect_uri", "http://127.0.0.1:45124/callback"}}, 400, "invalid_grant"},
        {"another client", {{"client_id", "someone-else"}}, 401, "invalid_client"},
        {"another grant type", {{"grant_type", "password"}}, 400, "unsupported_grant_type"},
        {"no code", {{"code", ""}}, 400, "invalid_request"},
    };
    for (const Case& c : cases) {
        // A new code for each row, because a refused exchange spends its code and would make the
        // next row fail for the wrong reason. The first round creates the account and the later
        // ones find it.
        HttpResponse reply = Exchange(kFacebook, CodeFor(kFacebook, "ana@example.com", "Ana"), c.changes);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        EXPECT_EQ(Json(reply)["error"], c.error) << c.name;
    }

    // Any use spends a code, a refused one too, so a verifier cannot be guessed by retrying.
    const std::string spent = CodeFor(kFacebook, "ana@example.com");
    EXPECT_EQ(Exchange(kFacebook, spent, {{"code_verifier", std::string(43, 'b')}}).status, 400);
    // This exchange is correct in every field, so the refusal can only come from the failed
    // attempt before it.
    EXPECT_EQ(Json(Exchange(kFacebook, spent))["error"], "invalid_grant");

    const std::string once = CodeFor(kFacebook, "ana@example.com");
    EXPECT_EQ(Exchange(kFacebook, once).status, 200);
    EXPECT_EQ(Json(Exchange(kFacebook, once))["error"], "invalid_grant");

    // Ten minutes and it is gone; and one provider's code is not the other's.
    const std::string late = CodeFor(kFacebook, "ana@example.com");
    // One second past the 600 that a code lives. Moving the test's clock avoids a real wait.
    clock_.AdvanceSeconds(601);
    EXPECT_EQ(Json(Exchange(kFacebook, late))["error"], "invalid_grant");
    const std::string crossed = CodeFor(kFacebook, "ana@example.com");
    // Sent with the second provider's own client id, so the client check passes and the refusal is
    // about the code.
    EXPECT_EQ(Json(Exchange(kTwitter, crossed, {{"client_id", kTwitter.clientId}}))["error"], "invalid_grant");
}

TEST_F(ProvidersTest, ThePageRefusesStrangeRequestsAndAnswersCancel) {
    // Overwrites the named field rather than taking it out, so the request still carries it, with
    // a value the page should refuse.
    auto without = [&](std::map<std::string, std::string> fields, const char* name, std::string value) {
        fields[name] = std::move(value);
        return Call(*providers_, Request("GET", kFacebook.authorize, fields));
    };
    // Told to the person, never sent to an address that may not be the application's.
    for (const auto& [name, value] : std::vector<std::pair<const char*, std::string>>{
             {"client_id", "someone-else"},
             {"redirect_uri", "http://evil.example/callback"},
             {"redirect_uri", "https://127.0.0.1:45123/callback"},
             {"redirect_uri", "http://127.0.0.1.evil.example/callback"}}) {
        HttpResponse refused = without(AuthorizationFields(kFacebook), name, value);
        // The last two addresses are near misses: the right host with https, and a host name that
        // merely begins with 127.0.0.1. A check by prefix would let the second one through.
        EXPECT_EQ(refused.status, 400) << value;
        EXPECT_EQ(Location(refused), "") << value;
    }
    // A request without PKCE is answered at the application's address.
    HttpResponse noPkce = without(AuthorizationFields(kFacebook), "code_challenge_method", "plain");
    // Here the client and the redirect address are valid, so the error may travel to the
    // application, together with the state it sent.
    ASSERT_EQ(noPkce.status, 302);
    auto answer = QueryOf(Location(noPkce));
    EXPECT_EQ(answer["error"], "invalid_request");
    EXPECT_EQ(answer["state"], "s1");

    auto fields = AuthorizationFields(kFacebook, "s2");
    fields["decision"] = "cancel";
    HttpResponse cancelled = Submit(kFacebook, fields);
    ASSERT_EQ(cancelled.status, 302);
    // rfind from position 0 is a starts-with test: the answer must go to exactly the address that
    // was asked for, with the query straight after it.
    EXPECT_EQ(Location(cancelled).rfind(std::string(kRedirect) + "?", 0), 0u) << Location(cancelled);
    auto cancel = QueryOf(Location(cancelled));
    EXPECT_EQ(cancel["error"], "access_denied");
    EXPECT_EQ(cancel["state"], "s2");
    EXPECT_EQ(cancel.count("code"), 0u);

    // An account that does not exist, without a name to make it: the page again, with a word why.
    fields["decision"] = "allow";
    fields["account"] = "nobody@example.com";
    HttpResponse unknown = Submit(kFacebook, fields);
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(Location(unknown), "");
    EXPECT_NE(unknown.body.find("There is no account nobody@example.com"), std::string::npos) << unknown.body;
}

TEST_F(ProvidersTest, ASecondSignInWithTheProviderFindsTheAccountOfTheFirst) {
    const std::string first = AccessToken(kFacebook, "sari@example.com", "Sari", "female");
    // postBody is form-encoded text inside the JSON body, so the provider's token and id are
    // parsed a second time by the accounts service.
    HttpResponse made = SignInWithIdp("access_token=" + first + "&providerId=facebook.com");
    ASSERT_EQ(made.status, 200) << made.body;
    nlohmann::json body = Json(made);
    EXPECT_EQ(body["kind"], "identitytoolkit#VerifyAssertionResponse");
    EXPECT_EQ(body["isNewUser"], true);
    EXPECT_EQ(body["email"], "sari@example.com");
    EXPECT_EQ(body["displayName"], "Sari");
    EXPECT_EQ(body["providerId"], "facebook.com");
    const std::string uid = body.value("localId", "");
    ASSERT_TRUE(accounts_->Verify(body.value("idToken", "")));

    // No name is given, so this works only because the first sign-in created the provider account.
    // The token is a new one, which shows that the user is matched by provider account and not by
    // token.
    const std::string second = AccessToken(kFacebook, "sari@example.com");
    nlohmann::json again = Json(SignInWithIdp("access_token=" + second + "&providerId=facebook.com"));
    EXPECT_EQ(again["localId"], uid);
    EXPECT_EQ(again["isNewUser"], false);

    nlohmann::json lookup = Json(CallAccounts(*accounts_, "lookup", {{"idToken", again["idToken"]}}));
    const auto& providers = lookup["users"][0]["providerUserInfo"];
    // Signing in again must not add a second entry for the same provider.
    ASSERT_EQ(providers.size(), 1u) << lookup;
    EXPECT_EQ(providers[0]["providerId"], "facebook.com");
    EXPECT_EQ(providers[0]["federatedId"], body["federatedId"]);
    // No password was ever set: the address alone signs nobody in.
    EXPECT_EQ(ErrorMessage(CallAccounts(*accounts_, "signInWithPassword", {{"email", "sari@example.com"}, {"password", "anything"}})),
              "INVALID_PASSWORD");
}

TEST_F(ProvidersTest, AProviderAccountNeverTakesOverAnotherAccountsAddress) {
    SignedUp owner = SignUp(*accounts_, "dewi@example.com");
    // Anyone can make a provider account with this address, so a matching address is no proof of
    // owning the password account.
    const std::string token = AccessToken(kTwitter, "dewi@example.com", "Not Dewi");
    nlohmann::json claim = Json(SignInWithIdp("access_token=" + token + "&providerId=twitter.com"));
    EXPECT_EQ(claim["needConfirmation"], true) << claim;
    // The answer asks for confirmation and must not carry an ID token, or the caller would be
    // signed in after all.
    EXPECT_FALSE(claim.contains("idToken"));

    // Signed in with the password, the owner links the provider; from then on it signs in.
    HttpResponse linked = SignInWithIdp("access_token=" + token + "&providerId=twitter.com", owner.idToken);
    ASSERT_EQ(linked.status, 200) << linked.body;
    EXPECT_EQ(Json(linked)["localId"], owner.uid);
    EXPECT_EQ(Json(SignInWithIdp("access_token=" + token + "&providerId=twitter.com"))["localId"], owner.uid);

    // The provider user is the owner's now: another account cannot link it.
    SignedUp other = SignUp(*accounts_, "eko@example.com");
    EXPECT_EQ(ErrorMessage(SignInWithIdp("access_token=" + token + "&providerId=twitter.com", other.idToken)),
              "FEDERATED_USER_ID_ALREADY_LINKED");
}

TEST_F(ProvidersTest, UnlinkingDropsAProviderOrThePasswordAndOnlyThat) {
    SignedUp owner = SignUp(*accounts_, "fitri@example.com");
    const std::string token = AccessToken(kTwitter, "fitri@example.com", "Fitri");
    ASSERT_EQ(SignInWithIdp("access_token=" + token + "&providerId=twitter.com", owner.idToken).status, 200);
    auto providerIds = [&](const nlohmann::json& reply) {
        std::vector<std::string> ids;
        for (const auto& info : reply["providerUserInfo"]) ids.push_back(info["providerId"]);
        return ids;
    };

    nlohmann::json unlinked =
        Json(CallAccounts(*accounts_, "update", {{"idToken", owner.idToken}, {"deleteProvider", {"twitter.com"}}}));
    EXPECT_EQ(providerIds(unlinked), std::vector<std::string>{"password"});
    nlohmann::json anew = Json(SignInWithIdp("access_token=" + token + "&providerId=twitter.com"));
    // With the link gone the address still matches the owner's account, so the answer is the same
    // request for confirmation as for a stranger.
    EXPECT_EQ(anew["needConfirmation"], true) << "the provider user no longer opens the account: " << anew;

    // Linked again before the password is dropped, so the account keeps one way to sign in.
    ASSERT_EQ(SignInWithIdp("access_token=" + token + "&providerId=twitter.com", owner.idToken).status, 200);
    nlohmann::json passwordless =
        Json(CallAccounts(*accounts_, "update", {{"idToken", owner.idToken}, {"deleteProvider", {"password"}}}));
    EXPECT_EQ(providerIds(passwordless), std::vector<std::string>{"twitter.com"});
    EXPECT_EQ(ErrorMessage(CallAccounts(*accounts_, "signInWithPassword", {{"email", "fitri@example.com"}, {"password", "secret1"}})),
              "INVALID_PASSWORD");
    // Dropping the password leaves the provider link in place, and it still opens the same
    // account.
    EXPECT_EQ(Json(SignInWithIdp("access_token=" + token + "&providerId=twitter.com"))["localId"], owner.uid);
}

TEST_F(ProvidersTest, AProviderAccountWithoutAnAddressIsRefusedInWords) {
    providers::ProviderStore store(dir_.Path());
    auto bare = store.AddAccount("facebook", "", "No Mail", "", clock_());
    ASSERT_TRUE(bare);
    // The token itself is good. The sign-in is refused because the provider's profile has no
    // address to give the account.
    HttpResponse refused = SignInWithIdp("access_token=" + AccessToken(kFacebook, bare->id) + "&providerId=facebook.com");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(ErrorMessage(refused), "INVALID_IDP_RESPONSE : The provider account has no e-mail address.");
    // A token of the right provider given as the other one's is no credential.
    const std::string token = AccessToken(kFacebook, "fajar@example.com", "Fajar");
    // The lookup goes by provider id and token together, so a live token presented under the other
    // provider's name finds nothing.
    EXPECT_EQ(ErrorMessage(SignInWithIdp("access_token=" + token + "&providerId=twitter.com")),
              "INVALID_IDP_RESPONSE : The supplied auth credential is malformed or has expired.");
}

} // namespace
} // namespace backend::testing
