// Who gets into the shop's console: the admin secret or the console
// password opens a session held in an HttpOnly, SameSite=Strict cookie that
// expires; wrong tries lock an address out; nothing of the console answers
// without the session, a customer's ID token included; changes need the
// session's form token.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "backend/console/ConsolePassword.h"
#include "backend/console/SignInGate.h"
#include "console_test_support.h"

namespace backend::consoletest {
namespace {

using namespace std::chrono_literals;

// The cases are near misses of the two accepted values: a trailing space, another letter case, the
// secret short of its first character, nothing at all. The password is set after the backend was
// built on this folder, so its 303 also shows that no restart is needed. The four wrong rows
// follow one another from one address, which holds only while kMaxFailures is at least 4; with 3
// the last row would get 429.
TEST(ConsoleSignIn, TheAdminSecretOrThePasswordOpenASessionAndNothingElseDoes) {
    ConsoleBackend shop;
    console::SetConsolePassword(shop.DataDir(), "a long console pass");
    struct Case {
        std::string presented;
        int status;
    };
    const Case cases[] = {
        {shop.secret, 303},
        {"a long console pass", 303},
        {"a long console pass ", 401},
        {"A LONG CONSOLE PASS", 401},
        {shop.secret.substr(1), 401},
        {"", 401},
    };
    for (const Case& c : cases) {
        Reply reply = shop.SignIn(c.presented);
        EXPECT_EQ(reply.status, c.status) << "'" << c.presented << "'";
        const std::string cookie = reply.headers["Set-Cookie"];
        if (c.status == 303) {
            EXPECT_EQ(reply.headers["Location"], "/console/");
            // rfind with position 0 matches at the very start of the header and nowhere else, so
            // the cookie's name has to come first.
            EXPECT_EQ(cookie.rfind("dunmarel_console=", 0), 0u) << cookie;
            // 28800 seconds are 8 hours.
            for (const char* attribute : {"; HttpOnly", "; SameSite=Strict", "; Path=/console", "; Max-Age=28800"})
                EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute << " in " << cookie;
        } else {
            EXPECT_TRUE(cookie.empty()) << cookie;
            // The apostrophe is looked for as &#39; because the page carries the message
            // HTML-escaped.
            EXPECT_NE(reply.body.find("That is not the shop&#39;s secret or console password."), std::string::npos)
                << reply.body;
        }
    }
}

// Runs on the manual clock, so the lock's 180 seconds pass without waiting. The steps build on
// each other: each sign-in changes the failure count that the next one meets.
TEST(ConsoleSignIn, RepeatedWrongSecretsLockTheAddressOutUntilTheLockWearsOff) {
    ConsoleBackend shop;
    // The try that reaches the limit still answers 401; the lock shows from the request after it.
    for (int n = 0; n < console::SignInGate::kMaxFailures; ++n) EXPECT_EQ(shop.SignIn("guess" + std::to_string(n)).status, 401);
    // Locked: the right secret is refused too, and the page says so.
    Reply locked = shop.SignIn(shop.secret);
    EXPECT_EQ(locked.status, 429);
    EXPECT_TRUE(locked.headers["Set-Cookie"].empty());
    // The full 180 seconds remain, since the clock has not moved since the last failure.
    EXPECT_EQ(locked.headers["Retry-After"], "180");
    EXPECT_NE(locked.body.find("locked"), std::string::npos) << locked.body;

    // 179 of 180 seconds are gone here, and the two more below make 181. The refused try in
    // between must not start the lock afresh, or the sign-in after it would still get 429.
    shop.clock->Advance(179s);
    EXPECT_EQ(shop.SignIn(shop.secret).status, 429);
    shop.clock->Advance(2s);
    // One try back: a wrong one locks again at once.
    EXPECT_EQ(shop.SignIn("guess again").status, 401);
    // This is the right secret, so the 429 can only come from the single failure just before it.
    EXPECT_EQ(shop.SignIn(shop.secret).status, 429);
    shop.clock->Advance(181s);
    EXPECT_EQ(shop.SignIn(shop.secret).status, 303);
    // A success forgets the failures.
    for (int n = 0; n < console::SignInGate::kMaxFailures - 1; ++n) EXPECT_EQ(shop.SignIn("x").status, 401);
    // Had the earlier success left the old count standing, the first "x" would have locked the
    // address again and this sign-in would fail.
    EXPECT_EQ(shop.SignIn(shop.secret).status, 303);
}

// Both posts carry the right secret and the same host, so the origin alone decides between 403 and
// 303.
TEST(ConsoleSignIn, AFormPostedFromAnotherSiteIsRefused) {
    ConsoleBackend shop;
    const std::string own = "http://127.0.0.1:" + std::to_string(shop.backend.Port());
    EXPECT_EQ(shop.SignIn(shop.secret, {{"origin", "http://evil.example"}, {"host", "127.0.0.1:" + std::to_string(shop.backend.Port())}}).status, 403);
    EXPECT_EQ(shop.SignIn(shop.secret, {{"origin", own}, {"host", "127.0.0.1:" + std::to_string(shop.backend.Port())}}).status, 303);
}

// Sends each of the 12 guarded requests with each of the 5 credential sets, 60 in all. The unknown
// path among them must answer 401 like the rest, which means the session is checked before the
// path is looked up.
TEST(ConsoleSignIn, NothingOfTheConsoleAnswersWithoutTheSession) {
    ConsoleBackend shop;
    auto [uid, idToken] = coretest::SignUp(shop.client, "customer@example.com");
    ASSERT_FALSE(idToken.empty());
    struct Case {
        std::string method, target;
    };
    const Case guarded[] = {
        {"GET", "/console/api/orders"},     {"GET", "/console/api/orders/o1"}, {"POST", "/console/api/orders/o1/state"},
        {"GET", "/console/api/items"},      {"POST", "/console/api/items"},    {"DELETE", "/console/api/items/Item001"},
        {"GET", "/console/api/chats"},      {"GET", "/console/api/mail"},      {"GET", "/console/api/session"},
        {"POST", "/console/api/signout"},   {"GET", "/console/console.js"},    {"GET", "/console/api/nothing-here"},
    };
    // In order: nothing, a customer's ID token as bearer, the same token in the console's cookie,
    // an empty cookie, and the admin secret as bearer. That last one opens the admin endpoint but
    // must be traded for a session here.
    const std::map<std::string, std::string> credentials[] = {
        {},
        {{"authorization", "Bearer " + idToken}},
        {{"cookie", "dunmarel_console=" + idToken}},
        {{"cookie", "dunmarel_console="}},
        {{"authorization", "Bearer " + shop.secret}},
    };
    for (const Case& c : guarded)
        for (const auto& headers : credentials) {
            Reply reply = shop.client.Send(c.method, c.target, "{}", headers);
            EXPECT_EQ(reply.status, 401) << c.method << " " << c.target << " with " << (headers.empty() ? "nothing" : headers.begin()->first);
            EXPECT_EQ(reply.body.find("\"orders\""), std::string::npos);
        }
    // The sign-in page is all there is to see, with its style.
    Reply page = shop.client.Get("/console/");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("action=\"/console/signin\""), std::string::npos);
    // The script's name marks the signed-in page; the expiry test below looks for its absence in
    // the same way.
    EXPECT_EQ(page.body.find("console.js"), std::string::npos);
    EXPECT_EQ(shop.client.Get("/console/console.css").status, 200);
    EXPECT_EQ(shop.client.Get("/console").status, 303);
    coretest::EventStream events(shop.backend.Port(), "/console/api/events");
    EXPECT_EQ(events.Status(), 401);
}

// The refused posts carry a live session cookie, so they fail with 403 for the token and not with
// 401 for the session.
TEST(ConsoleSignIn, ChangesNeedTheSessionsFormTokenAndReadsDoNot) {
    ConsoleBackend shop;
    ConsoleSession session = shop.Open();
    ASSERT_FALSE(session.formToken.empty());
    // A second live session supplies a token that is genuine but belongs to someone else's cookie.
    ConsoleSession other = shop.Open();
    EXPECT_NE(other.formToken, session.formToken);
    // The extra braces around the size make "sizes" an array holding one object.
    const json item = {{"name", "Kaos"}, {"category", "Male"}, {"price", 1000}, {"sizes", {{{"size", "M"}, {"quantity", 1}}}}};
    const std::map<std::string, std::string> wrongTokens[] = {
        {{"cookie", session.cookie}},
        {{"cookie", session.cookie}, {console::kFormTokenHeader, ""}},
        {{"cookie", session.cookie}, {console::kFormTokenHeader, other.formToken}},
        {{"cookie", session.cookie}, {console::kFormTokenHeader, session.formToken + "x"}},
    };
    for (const auto& headers : wrongTokens) {
        Reply refused = shop.client.Send("POST", "/console/api/items", item.dump(), headers);
        EXPECT_EQ(refused.status, 403) << refused.body;
    }
    // Read over the admin endpoint: null shows that the refused posts stored nothing, not merely
    // that they answered 403.
    EXPECT_TRUE(shop.AdminGet("ShopItemData").is_null());
    EXPECT_EQ(shop.client.Send("GET", "/console/api/items", "", {{"cookie", session.cookie}}).status, 200);
    EXPECT_EQ(shop.Call(session, "POST", "items", item).status, 201);
}

TEST(ConsoleSignIn, ASessionEndsAtSignOutAndAtItsExpiry) {
    ConsoleBackend shop;
    ConsoleSession kept = shop.Open(), left = shop.Open();
    Reply signedOut = shop.Call(left, "POST", "signout");
    EXPECT_EQ(signedOut.status, 200);
    // Max-Age=0 makes a browser drop the cookie. The call below sends the old cookie all the same,
    // to show that the session has ended on the server too.
    EXPECT_NE(signedOut.headers["Set-Cookie"].find("Max-Age=0"), std::string::npos);
    EXPECT_EQ(shop.Call(left, "GET", "orders").status, 401);
    EXPECT_EQ(shop.Call(kept, "GET", "orders").status, 200);

    coretest::EventStream events(shop.backend.Port(), "/console/api/events");
    // Stops one second short of the lifetime. The further second lands exactly on it, where the
    // session already counts as over; the successful call in between must not have extended it.
    shop.clock->Advance(std::chrono::milliseconds(console::kSessionLifetimeMs - 1000));
    EXPECT_EQ(shop.Call(kept, "GET", "orders").status, 200);
    shop.clock->Advance(1s);
    EXPECT_EQ(shop.Call(kept, "GET", "orders").status, 401);
    EXPECT_EQ(shop.client.Send("GET", "/console/", "", {{"cookie", kept.cookie}}).body.find("console.js"), std::string::npos);
}

TEST(ConsoleSignIn, TheOpenStreamEndsWithItsSession) {
    ConsoleBackend shop;
    ConsoleSession session = shop.Open();
    coretest::EventStream events(shop.backend.Port(), "/console/api/events", {{"Cookie", session.cookie}});
    ASSERT_EQ(events.Status(), 200) << events.Header();
    // Takes the opening event off the stream first, so that the next data read is what the
    // sign-out caused.
    ASSERT_EQ(events.Next()->name, "open");
    shop.Call(session, "POST", "signout");
    // The sign-out went over another connection, so the stream gets up to 5 seconds to hear of it.
    auto last = events.NextData(5s);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->name, "signed-out");
    EXPECT_TRUE(events.Ended());
}

// Refused passwords come first, while the folder is still empty, then a first password and its
// replacement.
TEST(ConsolePassword, IsKeptAsAnArgon2idHashInAnOwnerOnlyFile) {
    coretest::TempDir dir;
    struct Case {
        std::string password, problem;
    };
    // 257 characters is one past the limit. The two-line password has 14 characters, so its length
    // is fine and the line break alone refuses it.
    const Case refused[] = {
        {"short", "a console password needs at least 10 characters"},
        {std::string(257, 'p'), "a console password holds at most 256 characters"},
        {"two\nlines here", "a console password is one line"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(console::PasswordProblem(c.password), c.problem);
        EXPECT_THROW(console::SetConsolePassword(dir.Path(), c.password), std::runtime_error);
    }
    // An empty hash stands for no password set; it also shows that the refused ones above wrote
    // nothing.
    EXPECT_EQ(console::ConsolePasswordHash(dir.Path()), "");
    console::SetConsolePassword(dir.Path(), "first password");
    const std::string first = console::ConsolePasswordHash(dir.Path());
    EXPECT_EQ(first.rfind("$argon2id$", 0), 0u) << first;
    EXPECT_EQ(first.find("first password"), std::string::npos);
    struct stat info{};
    // Asserted because the mode below would be read from a zeroed struct if stat failed.
    ASSERT_EQ(stat((dir.Path() / console::kPasswordFileName).c_str(), &info), 0);
    // The mask drops the file-type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    console::SetConsolePassword(dir.Path(), "second password");
    EXPECT_NE(console::ConsolePasswordHash(dir.Path()), first);
    // Nothing is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, 1);
}

} // namespace
} // namespace backend::consoletest
