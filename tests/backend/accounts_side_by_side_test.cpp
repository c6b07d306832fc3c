// Sign-ups and sign-ins on the hashing pool run side by side: every account
// created at once is stored with a working refresh token, an address asked
// for twice at the same moment goes to exactly one of the callers.

#include <atomic>
#include <thread>
#include <vector>

#include "tests/backend/accounts_test_support.h"

namespace backend::testing {
namespace {

using accounts::AccountsService;

class SideBySideTest : public ::testing::Test {
protected:
    SideBySideTest() {
        context_.dataDir = dir_.Path();
        context_.publicBaseUrl = "http://127.0.0.1:9";
        service_ = std::make_unique<AccountsService>(context_, clock_, FastHashing());
    }
    // Runs fn(i) for i in [0, n) on n threads that start together.
    template <class Fn>
    void AtOnce(int n, Fn fn) {
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (ready.load() < n) std::this_thread::yield();
                fn(i);
            });
        for (auto& thread : threads) thread.join();
    }

    TempDir dir_;
    ServiceContext context_;
    ManualClock clock_;
    std::unique_ptr<AccountsService> service_;
};

TEST_F(SideBySideTest, AccountsCreatedAtOnceAreAllStoredAndEachAddressOnce) {
    constexpr int kCallers = 24;
    std::vector<HttpResponse> replies(kCallers);
    // Callers 0 and 1 send the same sign-up (a client trying again); 2 and 3
    // ask for the same address with other passwords; the others each for their own.
    AtOnce(kCallers, [&](int i) {
        const std::string email = i < 2 ? "c0@example.com" : i < 4 ? "c2@example.com" : "c" + std::to_string(i) + "@example.com";
        const std::string password = i == 3 ? "secret3" : "secret1";
        replies[static_cast<std::size_t>(i)] = CallAccounts(
            *service_, "signUp", {{"email", email}, {"password", password}, {"returnSecureToken", true}});
    });

    ASSERT_EQ(replies[0].status, 200) << replies[0].body;
    ASSERT_EQ(replies[1].status, 200) << replies[1].body;
    EXPECT_EQ(Json(replies[0])["localId"], Json(replies[1])["localId"]) << "one sign-up, one account";
    EXPECT_EQ((replies[2].status == 200) + (replies[3].status == 200), 1) << "one address, one account";
    const HttpResponse& refused = replies[2].status == 200 ? replies[3] : replies[2];
    EXPECT_EQ(ErrorMessage(refused), "EMAIL_EXISTS");
    for (int i = 4; i < kCallers; ++i) ASSERT_EQ(replies[static_cast<std::size_t>(i)].status, 200) << i;

    service_.reset(); // what was acknowledged is in the file
    service_ = std::make_unique<AccountsService>(context_, clock_, FastHashing());
    EXPECT_EQ(service_->Store().Users().size(), static_cast<std::size_t>(kCallers - 2));
    for (const HttpResponse& reply : replies) {
        if (reply.status != 200) continue;
        nlohmann::json body = Json(reply);
        HttpResponse refreshed = Call(*service_, Request("POST", "/securetoken.googleapis.com/v1/token",
                                                         {{"key", "local-api-key"}},
                                                         "grant_type=refresh_token&refresh_token=" +
                                                             encoding::PercentEncode(body["refreshToken"].get<std::string>()),
                                                         {{"content-type", "application/x-www-form-urlencoded"}}));
        EXPECT_EQ(refreshed.status, 200) << refreshed.body;
        EXPECT_EQ(Json(refreshed).value("user_id", ""), body["localId"].get<std::string>());
        EXPECT_TRUE(service_->Verify(body["idToken"].get<std::string>()));
    }
}

} // namespace
} // namespace backend::testing
