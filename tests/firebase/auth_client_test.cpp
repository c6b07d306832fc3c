/*
 * Checks how an auth client turns server answers into numeric codes, keeps its account between
 * starts and renews its token. Hand-made responses exercise the code mapping alone, a real backend
 * in the same process serves the account tests, and small loopback servers play the broken ones. A
 * request makes progress while its scene is ticked, so each test starts a task and passes it to
 * Await, or ticks with RunUntil until a listener has fired. Await also returns when its time is
 * up, which is why results are read after a check for success or through CodeOf.
 */
#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "firebase/FirebaseError.h"
#include "firebase/auth/AuthClient.h"
#include "firebase/auth/AuthErrorMapping.h"
#include "platform/files/Files.h"
#include "tests/firebase/FirebaseTestRun.h"
#include "tests/platform/LoopbackServer.h"

using firebase::ErrorCode;
using firebase::auth::AuthClient;
using firebase::auth::User;
using namespace firebasetest;

namespace {

// Failures carry their code as a plain int, so the enum is cast before the two are compared.
int Code(ErrorCode code) { return static_cast<int>(code); }

// The text after the first word can matter: INVALID_PROVIDER_ID gives NoSuchProvider or
// InvalidProviderId depending on what follows it. The reason decides where the message is as
// general as "Bad Request", and a message no rule knows ends as Failure.
TEST(AuthErrorMapping, ServerMessagesBecomeTheNumericCodes) {
    struct Case {
        const char* message;
        const char* reason;
        ErrorCode code;
    };
    const Case cases[] = {
        {"EMAIL_NOT_FOUND", "", ErrorCode::UserNotFound},
        {"INVALID_PASSWORD", "", ErrorCode::WrongPassword},
        {"EMAIL_EXISTS", "", ErrorCode::EmailAlreadyInUse},
        {"WEAK_PASSWORD : Password should be at least 6 characters", "", ErrorCode::WeakPassword},
        {"INVALID_EMAIL", "", ErrorCode::InvalidEmail},
        {"USER_DISABLED", "", ErrorCode::UserDisabled},
        {"TOKEN_EXPIRED", "", ErrorCode::UserTokenExpired},
        {"INVALID_REFRESH_TOKEN", "", ErrorCode::InvalidUserToken},
        {"INVALID_PROVIDER_ID : Provider Id is not supported.", "", ErrorCode::NoSuchProvider},
        {"INVALID_PROVIDER_ID : something else", "", ErrorCode::InvalidProviderId},
        {"INVALID_IDP_RESPONSE : x", "", ErrorCode::InvalidCredential},
        {"TOO_MANY_ATTEMPTS_TRY_LATER : Access disabled", "", ErrorCode::TooManyRequests},
        {"Bad Request", "keyInvalid", ErrorCode::InvalidApiKey},
        {"API key not valid. Please pass a valid API key.", "badRequest", ErrorCode::InvalidApiKey},
        {"Forbidden", "ipRefererBlocked", ErrorCode::AppNotAuthorized},
        {"INVALID_LOGIN_CREDENTIALS", "", ErrorCode::Failure},
        {"SOMETHING_NEW", "", ErrorCode::Failure},
    };
    for (const auto& c : cases) EXPECT_EQ(firebase::auth::AuthErrorCode(c.message, c.reason), c.code) << c.message;

    // With a transport error there is no server message to map, so the error alone has to give the
    // network code.
    platform::HttpResponse noAnswer;
    noAnswer.Error = "Connection refused";
    EXPECT_EQ(firebase::auth::AuthFailure(noAnswer).Code, Code(ErrorCode::NetworkRequestFailed));
    // The body is empty here, so the code can come from status 429 alone.
    platform::HttpResponse throttled{429, {}, "", ""};
    EXPECT_EQ(firebase::auth::AuthFailure(throttled).Code, Code(ErrorCode::TooManyRequests));
    // A body that is not JSON must still give a code instead of breaking the parser.
    platform::HttpResponse garbage{502, {}, "<html>Bad gateway</html>", ""};
    EXPECT_EQ(firebase::auth::AuthFailure(garbage).Code, Code(ErrorCode::Failure));
    // Here "error" is a string, as OAuth token endpoints send it, and not an object with a message
    // inside; both shapes have to be read.
    platform::HttpResponse oauth{400, {}, R"({"error":"invalid_grant","error_description":"x"})", ""};
    EXPECT_EQ(firebase::auth::AuthFailure(oauth).Code, Code(ErrorCode::InvalidUserToken));
}

// Construction order matters. The SceneRun base comes first, then the backend, then the folder,
// and the client last because it needs all three. Destruction runs the other way, so the client is
// gone before the scene it refers to.
class AuthAgainstBackend : public ::testing::Test, protected SceneRun {
protected:
    LocalBackend Server;
    TempDir Private;
    std::unique_ptr<AuthClient> Auth = std::make_unique<AuthClient>(Server.Config(), Scene, Private.Path().string());

    // The client gets the same folder, so a test can inspect the session file or plant one of its
    // own.
    std::filesystem::path SessionFile() const { return Private.Path() / AuthClient::kSessionFileName; }
};

TEST_F(AuthAgainstBackend, SignUpAndSignInErrorsCarryTheirCodes) {
    // The cases for an address in use and for a wrong password both need this account to exist.
    ASSERT_TRUE(Await(Auth->SignUp("taken@example.com", "secret1")).IsCompletedSuccessfully());
    struct Case {
        bool signUp;
        const char* email;
        const char* password;
        ErrorCode code;
    };
    const Case cases[] = {
        // (With its own password, a sign-up sent again soon is the same sign-up.)
        {true, "taken@example.com", "secret2", ErrorCode::EmailAlreadyInUse},
        {true, "new@example.com", "12345", ErrorCode::WeakPassword},
        {true, "not-an-address", "secret1", ErrorCode::InvalidEmail},
        {true, "new@example.com", "", ErrorCode::MissingPassword},
        {false, "nobody@example.com", "secret1", ErrorCode::UserNotFound},
        {false, "taken@example.com", "wrong-one", ErrorCode::WrongPassword},
        {false, "not-an-address", "secret1", ErrorCode::InvalidEmail},
        {false, "", "secret1", ErrorCode::MissingEmail},
    };
    // The calls run one after another on the same client. One that wrongly succeeds, or is still
    // running when Await gives up, shows up as -100 from CodeOf.
    for (const auto& c : cases) {
        auto task = Await(c.signUp ? Auth->SignUp(c.email, c.password) : Auth->SignInWithPassword(c.email, c.password));
        EXPECT_EQ(CodeOf(task), Code(c.code)) << c.email << " / " << c.password << ": " << MessageOf(task);
    }
}

// Guesses until the backend answers with something other than a wrong password, then tries the
// right one, which must be refused as well.
TEST_F(AuthAgainstBackend, PasswordGuessingEndsInTooManyRequestsForTheRightPasswordToo) {
    ASSERT_TRUE(Await(Auth->SignUp("guarded@example.com", "secret1")).IsCompletedSuccessfully());
    Auth->SignOut();
    int wrong = 0;
    engine::Task<firebase::auth::User> attempt;
    // The counter goes up only after a WrongPassword answer: if five guesses are let through and
    // the sixth is throttled, wrong ends at 5. The bound of 100 ends the loop against a backend
    // that does not throttle, and the next check then fails.
    do {
        attempt = Await(Auth->SignInWithPassword("guarded@example.com", "guess" + std::to_string(wrong)));
    } while (CodeOf(attempt) == Code(ErrorCode::WrongPassword) && ++wrong < 100);
    EXPECT_EQ(CodeOf(attempt), Code(ErrorCode::TooManyRequests)) << MessageOf(attempt);
    EXPECT_GE(wrong, 3) << "a few mistakes are let through";
    EXPECT_LE(wrong, 20);
    EXPECT_EQ(CodeOf(Await(Auth->SignInWithPassword("guarded@example.com", "secret1"))), Code(ErrorCode::TooManyRequests));
}

// Records the listeners and the continuation in one list, so their relative order can be compared
// as a whole.
TEST_F(AuthAgainstBackend, SignInNotifiesOnTheMainThreadBeforeTheTaskContinues) {
    std::vector<std::string> order;
    Auth->OnStateChanged.AddListener([&] {
        // The listener must run within a scene tick, and CurrentUser must already hold the new
        // state when it does.
        EXPECT_TRUE(Scene.InFrame());
        order.push_back(std::string("state:") + (Auth->CurrentUser() ? Auth->CurrentUser()->Email : "none"));
    });
    Auth->OnIdTokenChanged.AddListener([&] { order.push_back("token"); });

    auto signUp = Auth->SignUp("Ana@Example.com", "secret1");
    bool continued = false;
    signUp.ContinueWith([&](engine::Task<User> t) {
        continued = true;
        order.push_back("continued:" + t.Result().Uid);
    });
    EXPECT_TRUE(order.empty()); // never from inside the call
    // The continuation is expected last, so once it has run both notices should be in the list.
    ASSERT_TRUE(RunUntil([&] { return continued; }));
    ASSERT_TRUE(Auth->CurrentUser());
    // This reference is good until the SignOut below, which empties CurrentUser; nothing reads it
    // after that.
    const User& user = *Auth->CurrentUser();
    // The address was given in mixed case and comes back in lower case.
    EXPECT_EQ(user.Email, "ana@example.com");
    EXPECT_FALSE(user.EmailVerified);
    EXPECT_FALSE(user.IdToken.empty());
    // More than 3000 s must remain. A token that lives 3600 s leaves 600 s of slack for a slow
    // run.
    EXPECT_GT(user.IdTokenExpiresAtMs, firebase::SystemNowMs() + 3000 * 1000);
    EXPECT_EQ(order, (std::vector<std::string>{"state:ana@example.com", "token", "continued:" + user.Uid}));

    order.clear();
    Auth->SignOut();
    // The user is gone as soon as SignOut returns, before another frame; the two notices are then
    // waited for.
    EXPECT_FALSE(Auth->CurrentUser());
    ASSERT_TRUE(RunUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"state:none", "token"}));
    Auth->SignOut(); // signed out already: nothing more
    // A wait for "nothing happens" has no condition to end it, so frames run for a short fixed
    // time in which a stray notice could arrive.
    RunFor(0.05);
    EXPECT_EQ(order.size(), 2u);
}

// Each further client on the same folder stands for a new start of the program; the session file
// is what links them.
TEST_F(AuthAgainstBackend, TheAccountIsKeptAcrossStartsInAnOwnerOnlyFile) {
    auto signedUp = Await(Auth->SignUp("kept@example.com", "secret1"));
    ASSERT_TRUE(signedUp.IsCompletedSuccessfully());
    std::string uid = signedUp.Result().Uid;
    ASSERT_TRUE(std::filesystem::exists(SessionFile()));
    // FileMode masks the mode to its permission bits, so the file type does not disturb the
    // comparison.
    EXPECT_EQ(FileMode(SessionFile()), 0600u);

    // The next start.
    auto next = std::make_unique<AuthClient>(Server.Config(), Scene, Private.Path().string());
    int notified = 0;
    next->OnStateChanged.AddListener([&] { ++notified; });
    auto restored = Await(next->Restore());
    ASSERT_TRUE(restored.IsCompletedSuccessfully()) << MessageOf(restored);
    EXPECT_TRUE(restored.Result());
    ASSERT_TRUE(next->CurrentUser());
    EXPECT_EQ(next->CurrentUser()->Uid, uid);
    EXPECT_EQ(next->CurrentUser()->Email, "kept@example.com");
    // A restored account is announced like a sign-in, so the listener has to be added before
    // Restore.
    ASSERT_TRUE(RunUntil([&] { return notified == 1; }));

    next->SignOut();
    EXPECT_FALSE(std::filesystem::exists(SessionFile()));
    auto third = std::make_unique<AuthClient>(Server.Config(), Scene, Private.Path().string());
    // Finding no account is a normal outcome: the task succeeds with false and does not fault.
    auto none = Await(third->Restore());
    ASSERT_TRUE(none.IsCompletedSuccessfully());
    EXPECT_FALSE(none.Result());
    EXPECT_FALSE(third->CurrentUser());
}

TEST_F(AuthAgainstBackend, AKeptAccountTheServerNoLongerKnowsOrAnUnreadableFileIsForgotten) {
    // The three contents fail at different points: the first parses but holds a token the server
    // refuses, the second is not JSON, and the third is empty. Each pass must delete the file, and
    // none may fault.
    for (std::string content : {std::string(R"({"uid":"u","email":"e","refreshToken":"not-a-token"})"),
                                std::string("garbage{"), std::string()}) {
        ASSERT_TRUE(platform::Files::WriteFile(SessionFile().string(), content, platform::FileAccess::OwnerOnly).Ok());
        auto restored = Await(Auth->Restore());
        ASSERT_TRUE(restored.IsCompletedSuccessfully()) << content << ": " << MessageOf(restored);
        EXPECT_FALSE(restored.Result());
        EXPECT_FALSE(std::filesystem::exists(SessionFile())) << content;
    }
}

TEST_F(AuthAgainstBackend, TheTokenIsRefreshedBeforeItExpires) {
    // One clock for the client and a backend of its own: time moves only when the test moves it.
    auto clock = std::make_shared<backend::ManualClock>(1'700'000'000'000);
    // The fixture's backend runs on the system clock, so this test needs a second one that shares
    // the manual clock.
    LocalBackend timed(nlohmann::json::object(), false, clock);
    AuthClient auth(timed.Config(), Scene, "");
    auth.SetClock([clock] { return clock->NowMs(); });
    ASSERT_TRUE(Await(auth.SignUp("fresh@example.com", "secret1")).IsCompletedSuccessfully());
    std::string first = auth.CurrentUser()->IdToken;
    // Exact equality is possible because the shared clock stood still during the sign-up.
    EXPECT_EQ(auth.CurrentUser()->IdTokenExpiresAtMs, clock->NowMs() + 3600 * 1000);
    int tokenChanges = 0;
    auth.OnIdTokenChanged.AddListener([&] { ++tokenChanges; });

    // 3299 s have passed and 301 s are left, one more than the 300 s margin, so the same token is
    // still handed out.
    clock->Advance(std::chrono::seconds(3600 - 300 - 1)); // just outside the refresh margin
    EXPECT_EQ(auth.FreshIdToken().value_or("?"), first);
    // These frames give the timer a chance to start a refresh by mistake before the active
    // requests are counted.
    for (int i = 0; i < 10; ++i) Scene.Tick(1.0 / 60);
    EXPECT_EQ(Http.ActiveCount(), 0u) << "no refresh was started";

    clock->Advance(std::chrono::seconds(101)); // 200 s of life left: inside the margin
    // The token has not expired yet, but within the margin it is already withheld.
    EXPECT_FALSE(auth.FreshIdToken().has_value());
    // The frame timer refreshes it without being asked.
    ASSERT_TRUE(RunUntil([&] { return tokenChanges == 1; }));
    EXPECT_NE(auth.CurrentUser()->IdToken, first);
    EXPECT_TRUE(auth.FreshIdToken().has_value());
    EXPECT_EQ(auth.CurrentUser()->IdTokenExpiresAtMs, clock->NowMs() + 3600 * 1000);

    // Passing true asks for a new token though the present one is fresh; the task's result must
    // match what the user then holds.
    auto forced = Await(auth.GetIdToken(true));
    ASSERT_TRUE(forced.IsCompletedSuccessfully());
    EXPECT_EQ(forced.Result(), auth.CurrentUser()->IdToken);
}

TEST_F(AuthAgainstBackend, ResetAndVerificationMailsAndTheLookUp) {
    // Both calls need a signed-in user, so they are tried before the sign-up.
    ASSERT_EQ(CodeOf(Await(Auth->SendEmailVerification())), Code(ErrorCode::NoSignedInUser));
    ASSERT_EQ(CodeOf(Await(Auth->Reload())), Code(ErrorCode::NoSignedInUser));
    ASSERT_TRUE(Await(Auth->SignUp("mail@example.com", "secret1")).IsCompletedSuccessfully());

    EXPECT_TRUE(Await(Auth->SendPasswordResetEmail("mail@example.com")).IsCompletedSuccessfully());
    EXPECT_EQ(CodeOf(Await(Auth->SendPasswordResetEmail("nobody@example.com"))), Code(ErrorCode::UserNotFound));
    EXPECT_EQ(CodeOf(Await(Auth->SendPasswordResetEmail("no-address"))), Code(ErrorCode::InvalidEmail));
    EXPECT_TRUE(Await(Auth->SendEmailVerification()).IsCompletedSuccessfully());

    auto looked = Await(Auth->Reload());
    ASSERT_TRUE(looked.IsCompletedSuccessfully()) << MessageOf(looked);
    EXPECT_EQ(looked.Result().Email, "mail@example.com");
    // Sending the verification mail does not verify the address, and the look-up must still say
    // so.
    EXPECT_FALSE(looked.Result().EmailVerified);
}

// Unusable bodies give Failure whatever the status, while an answer that is cut off or does not
// come counts as a network failure.
TEST(AuthBadServers, NoAnswerGarbageAndSilenceFaultWithTheirCodes) {
    struct Case {
        const char* name;
        std::function<void(const loopback::ReceivedRequest&, loopback::Connection&)> reply;
        ErrorCode code;
    };
    const Case cases[] = {
        {"500 with a page", [](auto&, auto& c) { c.Write(loopback::Reply(500, "<html>oops</html>", "text/html")); },
         ErrorCode::Failure},
        {"200 with garbage", [](auto&, auto& c) { c.Write(loopback::Reply(200, "}{not json", "application/json")); },
         ErrorCode::Failure},
        {"200 with an empty body", [](auto&, auto& c) { c.Write(loopback::Reply(200, "", "application/json")); },
         ErrorCode::Failure},
        {"cut in the middle",
         [](auto&, auto& c) {
             // The header promises 400 bytes and 15 follow, so the 200 status must not make this
             // pass as a complete answer.
             c.Write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n{\"idToken\":\"abc");
         },
         ErrorCode::NetworkRequestFailed},
        {"never answers", [](auto&, auto& c) { c.WaitForClientClose(); }, ErrorCode::NetworkRequestFailed},
    };
    // Each case gets its own server, scene and client, so no state carries over. The server is
    // declared first and therefore outlives the client that talks to it.
    for (const auto& c : cases) {
        loopback::Server server(c.reply);
        SceneRun run;
        firebase::FirebaseConfig config;
        config.ApiKey = "k";
        config.AuthUrl = server.Url("/v1");
        config.SecureTokenUrl = server.Url("/token");
        // Await gives up after 15 s, so with the default the silent server's task would still be
        // running and CodeOf would give -100.
        config.RequestTimeoutSeconds = 1; // the default is 30 s
        TempDir folder;
        AuthClient auth(config, run.Scene, folder.Path().string());
        auto task = run.Await(auth.SignInWithPassword("a@b.c", "secret1"));
        EXPECT_EQ(CodeOf(task), Code(c.code)) << c.name << ": " << MessageOf(task);
        EXPECT_FALSE(auth.CurrentUser()) << c.name;
    }
    // Nothing listening at all.
    SceneRun run;
    firebase::FirebaseConfig config;
    // A refused connection must fault the task in the same way as a server that stays silent.
    config.AuthUrl = "http://127.0.0.1:" + std::to_string(loopback::ClosedPort()) + "/v1";
    AuthClient auth(config, run.Scene, "");
    EXPECT_EQ(CodeOf(run.Await(auth.SignUp("a@b.c", "secret1"))), Code(ErrorCode::NetworkRequestFailed));
}

} // namespace
