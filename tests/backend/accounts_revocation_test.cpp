// Sessions end when the credentials change or the account goes: refresh
// tokens stop minting ID tokens, and ID tokens issued before are refused by
// everything that checks them (the database and the file store go through
// Verify and Inspect).

#include <functional>
#include <optional>

#include "backend/accounts/AccountsService.h"
#include "tests/backend/accounts_test_support.h"
#include "tests/backend/server_test_support.h"

namespace backend::testing {
namespace {

using accounts::AccountsService;

// Fixture with one data directory and one hand-driven clock that outlive the service. The service
// is built on first use, so a test can drop it and go on with whatever was written to disk.
class RevocationTest : public ::testing::Test {
public:
    RevocationTest() {
        context_.dataDir = dir_.Path();
        context_.publicBaseUrl = "http://127.0.0.1:9";
    }

    // Fetch the service through this call each time; a reference kept across Restart() would point
    // to a destroyed object.
    AccountsService& Service() {
        if (!service_) service_ = std::make_unique<AccountsService>(context_, clock_, FastHashing());
        return *service_;
    }
    // Only destroys the service. The next Service() call builds a new one on the same directory,
    // so what was held in memory alone is gone.
    void Restart() { service_.reset(); }

    // The token is percent-encoded so that none of its characters can be read as form syntax, such
    // as a plus sign turning into a space.
    HttpResponse Refresh(const std::string& refreshToken) {
        return Call(Service(), Request("POST", "/securetoken.googleapis.com/v1/token", {{"key", "local-api-key"}},
                                        "grant_type=refresh_token&refresh_token=" + encoding::PercentEncode(refreshToken),
                                        {{"content-type", "application/x-www-form-urlencoded"}}));
    }
    // Missing fields become empty strings, so a refused sign-in shows up in the caller's next
    // check instead of throwing here.
    SignedUp SignIn(const std::string& email, const std::string& password) {
        nlohmann::json body =
            Json(CallAccounts(Service(), "signInWithPassword", {{"email", email}, {"password", password}}));
        return {body.value("localId", ""), body.value("idToken", ""), body.value("refreshToken", "")};
    }
    // Needs an address with an account, so that a mail exists. The newest mail is the last one,
    // and the code is everything after "oobCode=", which is 8 characters long.
    std::string ResetCode(const std::string& email) {
        CallAccounts(Service(), "sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", email}});
        std::string link = accounts::ReadOutbox(dir_.Path()).back().link;
        return link.substr(link.find("oobCode=") + 8);
    }

    TempDir dir_;
    ServiceContext context_;
    ManualClock clock_;
    std::unique_ptr<AccountsService> service_;
};

// Runs every way of changing credentials through the same checks: two sessions exist, one change
// is made, both old sessions must be refused, and the session handed back by the change, if there
// is one, must work. The refusals are checked again after a restart.
TEST_F(RevocationTest, ACredentialChangeEndsEveryEarlierSessionButTheNewOneWorks) {
    struct Case {
        const char* what;
        // Changes the credentials; returns the session the change hands back
        // (none for a reset, which signs nobody in).
        std::function<std::optional<SignedUp>(RevocationTest&, const SignedUp&)> change;
        const char* password; // the password afterwards
    };
    const Case cases[] = {
        {"password changed",
         [](RevocationTest& t, const SignedUp& s) -> std::optional<SignedUp> {
             // The update reply carries a new token pair, which becomes the session the caller
             // goes on with.
             nlohmann::json r = Json(CallAccounts(t.Service(), "update", {{"idToken", s.idToken}, {"password", "newsecret"}}));
             return SignedUp{s.uid, r.value("idToken", ""), r.value("refreshToken", "")};
         },
         "newsecret"},
        {"e-mail changed",
         [](RevocationTest& t, const SignedUp& s) -> std::optional<SignedUp> {
             nlohmann::json r = Json(CallAccounts(t.Service(), "update", {{"idToken", s.idToken}, {"email", "new@example.com"}}));
             return SignedUp{s.uid, r.value("idToken", ""), r.value("refreshToken", "")};
         },
         "secret1"},
        {"password reset through the endpoint",
         [](RevocationTest& t, const SignedUp&) -> std::optional<SignedUp> {
             std::string code = t.ResetCode("ana@example.com");
             EXPECT_EQ(CallAccounts(t.Service(), "resetPassword", {{"oobCode", code}, {"newPassword", "reset123"}}).status, 200);
             return std::nullopt;
         },
         "reset123"},
        {"password reset through the mailed page",
         [](RevocationTest& t, const SignedUp&) -> std::optional<SignedUp> {
             std::string code = t.ResetCode("ana@example.com");
             // The page's form is posted without an API key; the code alone stands for the right
             // to set the password.
             EXPECT_EQ(Call(t.Service(), Request("POST", "/__/auth/action", {},
                                           "mode=resetPassword&oobCode=" + code + "&newPassword=reset123",
                                           {{"content-type", "application/x-www-form-urlencoded"}}))
                           .status,
                       200);
             return std::nullopt;
         },
         "reset123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The service is dropped before its directory is removed, so it has no files open there.
        // Every case can then sign up the same address in an empty store.
        Restart();
        std::filesystem::remove_all(dir_.Path());
        std::filesystem::create_directories(dir_.Path());
        // The phone session makes the change where a token is needed; the laptop stands for a
        // session that had no part in it. Both have to end.
        SignedUp phone = SignUp(Service(), "ana@example.com");
        SignedUp laptop = SignIn("ana@example.com", "secret1");
        ASSERT_TRUE(Service().Verify(laptop.idToken));
        // Token times are whole seconds. The step puts the old tokens in an earlier second than
        // the change, so the two can be told apart.
        clock_.AdvanceSeconds(1);

        std::optional<SignedUp> fresh = c.change(*this, phone);
        for (const SignedUp* old : {&phone, &laptop}) {
            // Only one second of the token's hour has passed, so Expired here comes from the
            // revocation and not from the token's age.
            EXPECT_EQ(Service().Inspect(old->idToken), IdTokenState::Expired);
            EXPECT_FALSE(Service().Verify(old->idToken));
            EXPECT_EQ(ErrorMessage(CallAccounts(Service(), "lookup", {{"idToken", old->idToken}})), "TOKEN_EXPIRED");
            EXPECT_EQ(ErrorMessage(Refresh(old->refreshToken)), "TOKEN_EXPIRED");
        }
        if (fresh) {
            // The caller that made the change goes on with what the reply gave it.
            EXPECT_TRUE(Service().Verify(fresh->idToken));
            HttpResponse refreshed = Refresh(fresh->refreshToken);
            ASSERT_EQ(refreshed.status, 200) << refreshed.body;
            EXPECT_TRUE(Service().Verify(Json(refreshed)["id_token"]));
        }
        Restart(); // the revocation is kept
        EXPECT_FALSE(Service().Verify(laptop.idToken));
        EXPECT_EQ(ErrorMessage(Refresh(laptop.refreshToken)), "TOKEN_EXPIRED");
        if (fresh) {
            EXPECT_TRUE(Service().Verify(fresh->idToken));
        }
        // Signing in again starts a session that works.
        const char* email = std::string(c.what) == "e-mail changed" ? "new@example.com" : "ana@example.com";
        // After the e-mail change the account is found only under its new address, and the
        // password is the one the case names.
        SignedUp again = SignIn(email, c.password);
        EXPECT_TRUE(Service().Verify(again.idToken));
        EXPECT_EQ(Refresh(again.refreshToken).status, 200);
    }
}

TEST_F(RevocationTest, AProfileChangeEndsNoSession) {
    SignedUp session = SignUp(Service(), "budi@example.com");
    // Without this step a revocation made by mistake could go unnoticed, because the token would
    // be from the same second as the update.
    clock_.AdvanceSeconds(1);
    ASSERT_EQ(CallAccounts(Service(), "update", {{"idToken", session.idToken}, {"displayName", "Budi"}}).status, 200);
    EXPECT_TRUE(Service().Verify(session.idToken));
    EXPECT_EQ(Refresh(session.refreshToken).status, 200);
}

TEST_F(RevocationTest, ADeletedAccountsTokensAreRefusedAndItsRefreshTokenSaysSo) {
    // The second account shows that deleting one account leaves the tokens of another alone.
    SignedUp other = SignUp(Service(), "citra@example.com");
    SignedUp gone = SignUp(Service(), "dewi@example.com");
    ASSERT_EQ(CallAccounts(Service(), "delete", {{"idToken", gone.idToken}}).status, 200);
    // The first pass checks the running service and ends with a restart, so the second pass checks
    // what was read back from disk.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "after a restart" : "at once");
        // A token of a deleted account is Invalid, whereas a credential change leaves it Expired.
        EXPECT_EQ(Service().Inspect(gone.idToken), IdTokenState::Invalid);
        EXPECT_FALSE(Service().Verify(gone.idToken));
        EXPECT_EQ(ErrorMessage(Refresh(gone.refreshToken)), "USER_NOT_FOUND");
        EXPECT_TRUE(Service().Verify(other.idToken));
        Restart();
    }
}

// Checks the same rule from outside, through a running backend with the project's database rules:
// the very URL that accepted a write before the deletion answers 401 to both writing and reading
// afterwards.
TEST(RevocationOverHttpTest, ADeletedAccountsTokenNoLongerReadsOrWritesItsData) {
    TempDir dir;
    coretest::RunningBackend backend(dir.Path() / "data",
                                     std::string(DUNMAREL_SOURCE_DIR) + "/config/database.rules.json");
    coretest::HttpClient client(backend.Port());
    auto [uid, token] = coretest::SignUp(client, "eka@example.com");
    // The token travels in the auth query parameter, so the address stays the same for all three
    // database requests.
    const std::string profile = "/ProfileData/" + uid + ".json?auth=" + token;
    ASSERT_EQ(client.Put(profile, R"({"Name": "Eka"})").status, 200);
    auto deleted = client.Send("POST", "/identitytoolkit.googleapis.com/v1/accounts:delete?key=local-api-key",
                               nlohmann::json{{"idToken", token}}.dump(), {{"content-type", "application/json"}});
    ASSERT_EQ(deleted.status, 200) << deleted.body;
    EXPECT_EQ(client.Put(profile, R"({"Name": "Eka again"})").status, 401);
    EXPECT_EQ(client.Get(profile).status, 401);
}

} // namespace
} // namespace backend::testing
