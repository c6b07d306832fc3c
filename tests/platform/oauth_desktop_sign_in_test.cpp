// A desktop sign-in's checks: only the answer to its own request counts
// (a forged or replayed redirect is refused), the code goes to the token
// endpoint with the PKCE verifier of the challenge the page was given, and
// the loopback listener takes one answer and then no one.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/Browser.h"
#include "platform/oauth/AuthorizationAnswer.h"
#include "platform/oauth/DesktopSignIn.h"
#include "platform/oauth/LoopbackRedirect.h"
#include "platform/oauth/Pkce.h"
#include "tests/platform/HttpTestRun.h"

namespace {

using platform::oauth::AuthorizationAnswer;
using platform::oauth::DecodeQuery;
using platform::oauth::DesktopSignIn;
using platform::oauth::PendingAuthorization;
using platform::oauth::Pkce;
using platform::oauth::SignInOutcome;
using Kind = AuthorizationAnswer::Kind;

// Each row gets a request of its own with the state s-1, because an answer that counts uses the
// request up and would make the following rows fail.
TEST(OAuthAnswer, OnlyTheFirstAnswerWithTheRequestsStateCounts) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> query;
        Kind outcome;
        // A refused answer has to leave the request waiting, or any stray redirect could end the
        // sign-in before the real answer arrives.
        bool stillPending;
    };
    // The third row sends s-1x against s-1, which a comparison of only the first three characters
    // would let through. The last three rows carry the right state, and each ends the request,
    // whether it brings a code or an error.
    const std::vector<Case> cases = {
        {"another state", {{"state", "forged"}, {"code", "c"}}, Kind::Refused, true},
        {"no state", {{"code", "c"}}, Kind::Refused, true},
        {"the state with a character more", {{"state", "s-1x"}, {"code", "c"}}, Kind::Refused, true},
        {"neither code nor error", {{"state", "s-1"}}, Kind::Refused, true},
        {"a cancel", {{"state", "s-1"}, {"error", "access_denied"}}, Kind::Cancelled, false},
        {"another error", {{"state", "s-1"}, {"error", "invalid_request"}, {"error_description", "no PKCE"}}, Kind::Failed, false},
        {"a code", {{"state", "s-1"}, {"code", "the-code"}}, Kind::Code, false},
    };
    for (const Case& c : cases) {
        PendingAuthorization pending("s-1");
        AuthorizationAnswer answer = pending.Accept(c.query);
        EXPECT_EQ(answer.Outcome, c.outcome) << c.name;
        EXPECT_EQ(pending.IsPending(), c.stillPending) << c.name;
        if (c.outcome == Kind::Refused) {
            EXPECT_FALSE(answer.Error.empty()) << c.name;
        }
    }

    // One request is kept across both calls here, unlike in the table, because the point is what
    // the first answer leaves behind for the second.
    PendingAuthorization pending("s-1");
    EXPECT_EQ(pending.Accept({{"state", "s-1"}, {"code", "the-code"}}).Code, "the-code");
    // The same answer again is a replay.
    EXPECT_EQ(pending.Accept({{"state", "s-1"}, {"code", "the-code"}}).Outcome, Kind::Refused);
    // Without an error_description the error code itself serves as the message.
    EXPECT_EQ(PendingAuthorization("s-1").Accept({{"state", "s-1"}, {"error", "invalid_scope"}}).Error, "invalid_scope");
}

TEST(OAuthPkce, TheChallengeIsTheVerifiersSha256AndEachSignInHasItsOwn) {
    // RFC 7636, appendix B.
    EXPECT_EQ(Pkce::ChallengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    Pkce one = Pkce::Make(), two = Pkce::Make();
    // 43 characters hold 32 bytes in base64url without padding: 256 bits at 6 bits a character,
    // rounded up. It is also the shortest verifier RFC 7636 allows.
    EXPECT_EQ(one.Verifier.size(), 43u);
    EXPECT_EQ(one.Challenge, Pkce::ChallengeOf(one.Verifier));
    EXPECT_NE(one.Verifier, two.Verifier);
    EXPECT_NE(platform::oauth::RandomState(), platform::oauth::RandomState());
    // The bytes fb ff split into 111110, 111111 and 1111 filled up with 00, so indexes 62, 63 and
    // 60. The first two are where base64url has - and _ in place of + and /, and no = is added at
    // the end.
    EXPECT_EQ(platform::oauth::Base64Url(std::string("\xfb\xff", 2)), "-_8");
}

TEST(OAuthQuery, TheRedirectsQueryIsDecoded) {
    // Percent escapes and + are decoded, a name without = gets an empty value, and an escape that
    // is not hex stays as written instead of spoiling the rest of the query.
    EXPECT_EQ(DecodeQuery("code=a%2Fb%3D&state=x+y&empty=&flag&bad=%zz"),
              (std::map<std::string, std::string>{{"bad", "%zz"}, {"code", "a/b="}, {"empty", ""}, {"flag", ""}, {"state", "x y"}}));
    EXPECT_TRUE(DecodeQuery("").empty());
}

// A sign-in against a token endpoint of the test's own, with the browser recorded.
class DesktopSignInTest : public ::testing::Test {
protected:
    DesktopSignInTest() {
        // The flow makes its state, challenge and redirect address itself, so the recorded address
        // is how the tests learn them.
        platform::Browser::SetOpener([this](const std::string& address) {
            opened = address;
            return engine::Status::Success();
        });
    }

    void Begin() {
        // The authorize page is never fetched, since the opener only notes its address. Start has
        // to call the opener before it returns, because that address is read right after.
        flow = DesktopSignIn::Start({"app-1", "http://127.0.0.1:9/authorize", tokens.Url("/token"), "email"},
                                    [this](const SignInOutcome& o) { outcome = o; });
        auto question = opened.find('?');
        ASSERT_NE(question, std::string::npos) << opened;
        asked = DecodeQuery(opened.substr(question + 1));
    }

    // The browser's request to the redirect address; the flow is polled meanwhile.
    platform::HttpResponse Redirect(const std::string& query) {
        std::optional<platform::HttpResponse> reply;
        run.Http.Start(platform::HttpRequest::Get(asked["redirect_uri"] + "?" + query), [&](const platform::HttpResponse& r) { reply = r; });
        // The flow moves on only when polled, so it gets its turn inside the wait for the reply.
        // The check for null lets a test call this without a flow.
        EXPECT_TRUE(run.RunUntil([&] {
            if (flow) flow->Poll();
            return reply.has_value();
        }));
        return reply.value_or(platform::HttpResponse{});
    }

    // Polls until the callback has filled outcome, and gives false when the wait runs out. A
    // second sign-in in the same test has to reset outcome first, or the old result ends the wait
    // at once.
    bool Finished() {
        return run.RunUntil([&] {
            flow->Poll();
            return outcome.has_value();
        });
    }

    HttpTestRun run;
    // Read anew at each request, so a test can change the endpoint's answer between two sign-ins.
    std::string tokenReply = loopback::Reply(200, R"({"access_token":"tok-1","token_type":"bearer"})", "application/json");
    loopback::Server tokens{[this](const loopback::ReceivedRequest& request, loopback::Connection& connection) {
        // Noted before the reply is written, so a finished sign-in finds its request already in
        // the list.
        tokenRequests.push_back(request);
        connection.Write(tokenReply);
    }};
    std::vector<loopback::ReceivedRequest> tokenRequests;
    std::string opened;
    std::map<std::string, std::string> asked;
    // Declared after run and tokens, so it is destroyed before the things it talks to.
    std::unique_ptr<DesktopSignIn> flow;
    std::optional<SignInOutcome> outcome;
};

TEST_F(DesktopSignInTest, TheCodeOfTheRealAnswerIsExchangedWithTheVerifierAndForgedOrReplayedAnswersAreRefused) {
    Begin();
    EXPECT_EQ(asked["response_type"], "code");
    EXPECT_EQ(asked["client_id"], "app-1");
    EXPECT_EQ(asked["code_challenge_method"], "S256");
    EXPECT_EQ(asked["scope"], "email");
    EXPECT_EQ(asked["redirect_uri"].rfind("http://127.0.0.1:", 0), 0u);
    ASSERT_EQ(asked["state"].size(), 43u);

    // The forged state ends in the real one, so a comparison has to take in the whole string. The
    // flow must stay open for the genuine answer that follows.
    platform::HttpResponse forged = Redirect("code=evil&state=not-" + asked["state"]);
    EXPECT_EQ(forged.Status, 400);
    EXPECT_TRUE(flow->IsOpen());
    EXPECT_EQ(Redirect("").Status, 400);
    // Browsers ask for an icon unbidden. Cutting the redirect address at its last slash gives a
    // neighbouring path, and a request there must not count as the one answer.
    std::optional<platform::HttpResponse> favicon;
    run.Http.Start(platform::HttpRequest::Get(asked["redirect_uri"].substr(0, asked["redirect_uri"].rfind('/')) + "/favicon.ico"),
                   [&](const platform::HttpResponse& r) { favicon = r; });
    ASSERT_TRUE(run.RunUntil([&] { flow->Poll(); return favicon.has_value(); }));
    EXPECT_EQ(favicon->Status, 404);
    EXPECT_TRUE(tokenRequests.empty()) << "a refused answer reached the token endpoint";

    // The code is decoded once from the redirect and encoded once for the form, so c%2F1 has to
    // reach the endpoint as c/1. Doing either twice, or not at all, would change it.
    const std::string genuine = "code=c%2F1&state=" + platform::UrlEncode(asked["state"]);
    EXPECT_EQ(Redirect(genuine).Status, 200);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(outcome->Outcome, SignInOutcome::Kind::SignedIn) << outcome->Error;
    EXPECT_EQ(outcome->AccessToken, "tok-1");
    ASSERT_EQ(tokenRequests.size(), 1u);
    auto form = DecodeQuery(tokenRequests[0].Body);
    EXPECT_EQ(form["grant_type"], "authorization_code");
    EXPECT_EQ(form["code"], "c/1");
    EXPECT_EQ(form["client_id"], "app-1");
    EXPECT_EQ(form["redirect_uri"], asked["redirect_uri"]);
    // The page saw only the hash. The verifier shows up first in the token request, and hashing it
    // must give the challenge from the opened address.
    EXPECT_EQ(Pkce::ChallengeOf(form["code_verifier"]), asked["code_challenge"]);

    // The listener took its one answer: the same redirect again finds nobody.
    platform::HttpResponse replayed = Redirect(genuine);
    EXPECT_TRUE(replayed.NetworkFailed());
    EXPECT_EQ(tokenRequests.size(), 1u);
}

TEST_F(DesktopSignInTest, ACancelAndARefusedCodeEndTheSignInWithoutAToken) {
    Begin();
    // A cancel with the right state is a genuine answer, so the browser gets 200. The 400 is for
    // answers that are refused.
    EXPECT_EQ(Redirect("error=access_denied&error_description=Permissions%20error&state=" + platform::UrlEncode(asked["state"])).Status, 200);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(outcome->Outcome, SignInOutcome::Kind::Cancelled);
    EXPECT_TRUE(outcome->AccessToken.empty());
    EXPECT_TRUE(tokenRequests.empty());

    outcome.reset();
    // This time the code is accepted from the browser and turned down by the endpoint, so the
    // endpoint's error and description have to show up in the message.
    tokenReply = loopback::Reply(400, R"({"error":"invalid_grant","error_description":"used"})", "application/json");
    Begin();
    Redirect("code=c&state=" + platform::UrlEncode(asked["state"]));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(outcome->Outcome, SignInOutcome::Kind::Failed);
    EXPECT_EQ(outcome->Error, "The code could not be exchanged: invalid_grant: used");
}

TEST_F(DesktopSignInTest, ABrowserThatCannotOpenThePageEndsTheSignInAsAFailure) {
    platform::Browser::SetOpener([](const std::string&) { return engine::Status::Error(engine::StatusCode::Unavailable, "no browser"); });
    flow = DesktopSignIn::Start({"app-1", "http://127.0.0.1:9/authorize", tokens.Url("/token"), ""},
                                [this](const SignInOutcome& o) { outcome = o; });
    // A callback from inside Start would run before flow is assigned, so the failure is kept for a
    // later Poll.
    EXPECT_FALSE(outcome) << "reported from inside Start";
    ASSERT_TRUE(Finished());
    EXPECT_EQ(outcome->Outcome, SignInOutcome::Kind::Failed);
    EXPECT_NE(outcome->Error.find("no browser"), std::string::npos) << outcome->Error;
    EXPECT_FALSE(flow->IsOpen());
}

} // namespace
