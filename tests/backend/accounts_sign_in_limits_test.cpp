// Password guessing: failed sign-ins are limited per account and per caller
// address, on a clock the test steps.

#include "backend/accounts/AccountsService.h"
#include "tests/backend/accounts_test_support.h"

namespace backend::testing {
namespace {

using accounts::AccountsService;

// Sends sign-ins and repeated sign-ups through the service's request handling and checks when a
// credential error turns into a refusal for too many attempts. The tests reach one service per
// fixture, built on first use, and the refill of allowed failures follows a manual clock, so
// nothing really waits. Failures count against both the account and the caller address, so each
// test keeps one of the two below its limit while it exhausts the other.
class SignInLimitsTest : public ::testing::Test {
protected:
    SignInLimitsTest() { context_.dataDir = dir_.Path(); }

    // perAccount: 3 failures, one back every 20 s; perAddress: 5, one back every 12 s.
    AccountsService& Service() {
        if (!service_) {
            // Each pair is a number of failures and a span in milliseconds: 60'000 / 3 gives one
            // back per 20 s, 60'000 / 5 one per 12 s.
            accounts::SignInLimits limits{{3, 60'000}, {5, 60'000}};
            service_ = std::make_unique<AccountsService>(context_, clock_, FastHashing(), limits);
        }
        return *service_;
    }
    HttpResponse SignIn(const std::string& email, const std::string& password, const std::string& address = "10.0.0.1") {
        HttpRequest request = Request("POST", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword",
                                      {{"key", "local-api-key"}}, nlohmann::json{{"email", email}, {"password", password}}.dump(),
                                      {{"content-type", "application/json"}});
        request.remoteAddress = address;
        return Call(Service(), request);
    }
    HttpResponse SignUpAgain(const std::string& email, const std::string& password) {
        HttpRequest request = Request("POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp", {{"key", "local-api-key"}},
                                      nlohmann::json{{"email", email}, {"password", password}}.dump(),
                                      {{"content-type", "application/json"}});
        request.remoteAddress = "10.0.0.1";
        return Call(Service(), request);
    }
    // Searching backwards from position 0 can match only at the start, so text after the code is
    // accepted.
    static bool Limited(const HttpResponse& reply) {
        return reply.status == 429 && ErrorMessage(reply).rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0) == 0;
    }

    TempDir dir_;
    ServiceContext context_;
    ManualClock clock_;
    // Declared last and so destroyed first, while the directory, context and clock it was built
    // with still exist.
    std::unique_ptr<AccountsService> service_;
};

TEST_F(SignInLimitsTest, WrongPasswordsLockTheAccountForAWhileEvenForTheRightOne) {
    SignUp(Service(), "ana@example.com");
    SignUp(Service(), "budi@example.com");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ErrorMessage(SignIn("ana@example.com", "guess" + std::to_string(i))), "INVALID_PASSWORD");
    EXPECT_TRUE(Limited(SignIn("ana@example.com", "guess3")));
    EXPECT_TRUE(Limited(SignIn("ANA@example.com", "secret1", "10.0.0.2"))) << "the account, whatever the address or case";
    EXPECT_EQ(SignIn("budi@example.com", "secret1").status, 200) << "another account is not held up";

    // One second short of the 20 s that give a failure back; the next step completes them.
    clock_.AdvanceSeconds(19);
    EXPECT_TRUE(Limited(SignIn("ana@example.com", "secret1")));
    clock_.AdvanceSeconds(1);
    // Without the clearing, the one attempt regained would not allow three more wrong passwords.
    // The address has room too: 3 failures, less 1 regained after 12 s, plus 3 makes 5.
    EXPECT_EQ(SignIn("ana@example.com", "secret1").status, 200);
    // A sign-in that succeeded clears the account's failures.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ErrorMessage(SignIn("ana@example.com", "again")), "INVALID_PASSWORD");
    EXPECT_TRUE(Limited(SignIn("ana@example.com", "again")));
}

TEST_F(SignInLimitsTest, OneAddressGuessingOverManyAccountsIsHeldUp) {
    SignUp(Service(), "citra@example.com");
    // Five different accounts with one failure each, so only the address reaches its limit.
    for (int i = 0; i < 5; ++i) {
        // Unknown addresses count as failures too.
        EXPECT_EQ(ErrorMessage(SignIn("nobody" + std::to_string(i) + "@example.com", "x-guess")), "EMAIL_NOT_FOUND");
    }
    EXPECT_TRUE(Limited(SignIn("citra@example.com", "secret1")));
    EXPECT_EQ(SignIn("citra@example.com", "secret1", "10.0.0.9").status, 200) << "other addresses go on";
    clock_.AdvanceSeconds(12);
    EXPECT_EQ(SignIn("citra@example.com", "secret1").status, 200);
}

// A sign-up sent again is answered like the first when the password is the
// account's; that must not become a way around the limits.
TEST_F(SignInLimitsTest, GuessesThroughASignUpSentAgainCountAsFailedSignIns) {
    SignUp(Service(), "eka@example.com");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ErrorMessage(SignUpAgain("eka@example.com", "guess" + std::to_string(i))), "EMAIL_EXISTS");
    // The third failure: two came through sign-up, one through sign-in, and together they fill the
    // account's three.
    EXPECT_EQ(ErrorMessage(SignIn("eka@example.com", "guess2")), "INVALID_PASSWORD");
    EXPECT_TRUE(Limited(SignIn("eka@example.com", "secret1")));
    // The password is right, yet the reply matches that for a wrong one, so it does not confirm
    // the guess.
    EXPECT_EQ(ErrorMessage(SignUpAgain("eka@example.com", "secret1")), "EMAIL_EXISTS") << "held up as a sign-in is";
    clock_.AdvanceSeconds(20);
    EXPECT_EQ(SignUpAgain("eka@example.com", "secret1").status, 200);
}

TEST_F(SignInLimitsTest, SuccessfulSignInsAreNotLimited) {
    SignUp(Service(), "dewi@example.com");
    // Twenty exceeds both limits, and the clock stands still, so no refill can explain a pass.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(SignIn("dewi@example.com", "secret1").status, 200) << i;
}

} // namespace
} // namespace backend::testing
