// Social sign-in through the real dunmarel program, headless, against a
// backend of the test's own: the provider's page opens in the "browser", the
// script answers it as a person would (authorize ...), and the app lands on
// the home screen with the account the provider vouched for. Signing out and
// in again with the same provider finds the same account; a cancel, an
// account without an e-mail address and an address that belongs to another
// account end on the sign-in screen.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend/Backend.h"
#include "backend/accounts/AccountStore.h"
#include "backend/admin/AdminSecret.h"
#include "backend/providers/ProviderStore.h"
#include "platform/http/HttpClient.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

// Drives sign-in through two providers and checks the result from three sides: the script's own
// expectations, the program's log, and the accounts and profiles the backend stored. The fixture
// keeps one backend and one folder for a whole test, so accounts and the saved sign-in last from
// one program run to the next. Tests first add a person to the provider store, then join the
// script pieces below with clicks and an authorize step. The user ids found in the log link a run
// to its profile in the database.
const char* const kOnSignInScreen = "waitfor //LoginPanel visible 30\n"
                                    "waitfor //LoadingPanel hidden 30\n"
                                    "waitfor //FaderPanel hidden\n";
// Serves after a fresh sign-in and after a start from the saved one, as it expects nothing but the
// home screen with the sign-in screen gone.
const char* const kAtHome = "waitfor //HomePanel visible 30\n"
                            "waitfor //LoadingPanel hidden 30\n"
                            "waitfor //FaderPanel hidden\n"
                            "expect //LoginPanel hidden\n";
// Starts from the home screen and ends on the sign-in screen with the fader gone, so a provider
// button can be clicked straight after it. The half second lets the side menu open before its
// entry is clicked.
const char* const kSignOut = "click //ToggleMoreDetailPanelButton\n"
                             "wait 0.5\n"
                             "click //Sign Out\n"
                             "waitfor //LoginPanel visible 10\n"
                             "waitfor //FaderPanel hidden\n";

// The user ids the log says were signed in, in order.
std::vector<std::string> SignedInIds(const std::string& log) {
    // Group 1 takes the run of non-blank characters after "Signed in", so "Signed in abc1 again"
    // would give "abc1". Static, so the pattern is compiled once.
    static const std::regex signedIn(R"(\[FirebaseAuthenticationManager\] Signed in (\S+))");
    std::vector<std::string> ids;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), signedIn); it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1]);
    // A log without a sign-in gives an empty list, which the refusal test relies on.
    return ids;
}

class E2ESocial : public ::testing::Test {
protected:
    // The members below are already initialised when this body runs, so dir can be used here
    // although it is declared further down.
    E2ESocial() {
        backend::BackendOptions options;
        options.dataDir = dir / "backend";
        options.seedDemoShop = false;
        options.log = [](const std::string&) {};
        server = std::make_unique<backend::Backend>(options);
        server->Start();
        // Opened on the server's own data folder, so that people added by a test are known when
        // the provider's page is answered.
        providers = std::make_unique<backend::providers::ProviderStore>(dir / "backend");
    }

    testsupport::ProgramResult Run(const std::string& script) {
        // Each run ends by printing the log, which the tests search. A script must therefore end
        // with a newline, or "log" would run into its last command.
        return testsupport::RunHeadless(dir, script + "log\n", "--backend " + server->BaseUrl());
    }

    // A node of the database, read as the shop does (no rules).
    nlohmann::json Read(const std::string& path) {
        platform::HttpClient http;
        platform::HttpRequest request = platform::HttpRequest::Get(server->BaseUrl() + "/.admin/db/" + path);
        // The secret is loaded from the folder the server was given, so both sides use the same
        // one.
        request.Headers.emplace_back("Authorization", "Bearer " + backend::admin::LoadOrCreateSecret(dir / "backend"));
        std::optional<platform::HttpResponse> reply;
        http.Start(request, [&](const platform::HttpResponse& r) { reply = r; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The reply arrives through the callback while Pump is called, so this loop has to keep
        // pumping; it gives up after 30 seconds.
        while (!reply && std::chrono::steady_clock::now() < deadline) {
            http.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // No reply in time or an error status gives a null value, and a body that is not JSON
        // gives a discarded one instead of an exception. Neither is an object, so a test that
        // expects a profile fails on it.
        return reply && reply->IsSuccess() ? nlohmann::json::parse(reply->Body, nullptr, false) : nlohmann::json();
    }

    // Declared first because dir refers to its path, and destroyed last, after the server and the
    // store that use the folder.
    testsupport::TempDir temp{"dunmarel-e2e-social"};
    const std::filesystem::path& dir = temp.Path();
    std::unique_ptr<backend::Backend> server;
    std::unique_ptr<backend::providers::ProviderStore> providers;
};

// Both sign-ins happen in one program run with a sign-out between them, so the log must hold two
// ids and they must be equal.
TEST_F(E2ESocial, TheFirstProviderSignsInAgainAfterASignOutWithTheSameAccount) {
    auto rina = providers->AddAccount("facebook", "rina@example.com", "Rina Wati", "female", 0);
    ASSERT_TRUE(rina);
    auto r = Run(std::string(kOnSignInScreen) +
                 "click Panel Parent/LoginPanel/SignInViaFacebookButton\n"
                 "authorize facebook rina@example.com allow\n" +
                 kAtHome + kSignOut +
                 "click Panel Parent/LoginPanel/SignInViaFacebookButton\n"
                 "authorize facebook rina@example.com allow\n" +
                 kAtHome);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[SocialMediaManager] Is LoggedIn: False"), std::string::npos);

    auto ids = SignedInIds(r.output);
    ASSERT_EQ(ids.size(), 2u) << r.output;
    EXPECT_EQ(ids[0], ids[1]) << "the second sign-in made another account";
    auto users = backend::accounts::ListUsers(dir / "backend");
    // Equal ids in the log are not enough: the account list must also show that no second account
    // was made.
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].email, "rina@example.com");

    // The first sign-in stored the profile the provider gave, with its picture address.
    nlohmann::json profile = Read("ProfileData/" + ids[0]);
    ASSERT_TRUE(profile.is_object()) << profile;
    EXPECT_EQ(profile["_userName"], "Rina Wati");
    EXPECT_EQ(profile["_email"], "rina@example.com");
    // The gender given to the provider as "female" is stored as the number 1.
    EXPECT_EQ(profile["_gender"], 1);
    // The address is built from this server's base address and the id the store gave the account,
    // which is why rina is kept.
    EXPECT_EQ(profile["_profilePictureUrl"], server->BaseUrl() + "/facebook/graph/" + rina->id + "/picture?type=large");
    // Nothing of the provider's tokens reached the log.
    EXPECT_EQ(r.output.find("access_token="), std::string::npos);
}

// Covers two program runs: the first signs in through the provider, the second starts at the home
// screen without a click on the sign-in screen.
TEST_F(E2ESocial, TheSecondProviderSignsInTheNextStartFromTheSavedSignInAndAgainAfterASignOut) {
    ASSERT_TRUE(providers->AddAccount("twitter", "budi@example.com", "Budi Santoso", "", 0));
    auto first = Run(std::string(kOnSignInScreen) +
                     "click Panel Parent/LoginPanel/SignInViaTwitterButton\n"
                     "authorize twitter budi@example.com allow\n" +
                     kAtHome);
    ASSERT_EQ(first.status, 0) << first.output;
    auto ids = SignedInIds(first.output);
    ASSERT_EQ(ids.size(), 1u) << first.output;
    nlohmann::json profile = Read("ProfileData/" + ids[0]);
    // The stored name is "budi", as in the address, and not the display name "Budi Santoso" the
    // account was added with.
    EXPECT_EQ(profile["_userName"], "budi") << profile;
    EXPECT_EQ(profile["_email"], "budi@example.com");

    // The next start signs in from the saved sign-in; after a sign-out the provider signs the same account in again.
    auto again = Run(std::string(kAtHome) + kSignOut +
                     "click Panel Parent/LoginPanel/SignInViaTwitterButton\n"
                     "authorize twitter budi@example.com allow\n" +
                     kAtHome);
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("Sign in via email budi@example.com"), std::string::npos) << again.output;
    // Two entries are expected in the second run, one from the saved sign-in and one from the
    // provider after the sign-out, both with the id of the first run.
    EXPECT_EQ(SignedInIds(again.output), (std::vector<std::string>{ids[0], ids[0]}));
    EXPECT_EQ(backend::accounts::ListUsers(dir / "backend").size(), 1u);
}

// No provider account is added, as the page is cancelled both times. The second attempt also shows
// that the first cancel left the sign-in screen usable.
TEST_F(E2ESocial, ACancelEndsOnTheSignInScreenWithTheMessageOfEachProvider) {
    auto r = Run(std::string(kOnSignInScreen) +
                 "click Panel Parent/LoginPanel/SignInViaFacebookButton\n"
                 "authorize facebook whoever@example.com cancel\n"
                 "wait 1\n"
                 "expect //LoginPanel visible\n"
                 "expect //HomePanel hidden\n"
                 "click Panel Parent/LoginPanel/SignInViaTwitterButton\n"
                 "authorize twitter whoever@example.com cancel\n"
                 "wait 1\n"
                 "expect //LoginPanel visible\n"
                 "expect //BusyPanel hidden\n"
                 "expect Panel Parent/LoginPanel/ErrorValueText text=\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[FirebaseAuthenticationManager] Cancelled by User"), std::string::npos) << r.output;
    // The line searched for above is not contained in this one, because "Error: " stands in
    // between; the log must hold both forms.
    EXPECT_NE(r.output.find("[FirebaseAuthenticationManager] Error: Cancelled by User"), std::string::npos) << r.output;
    EXPECT_TRUE(backend::accounts::ListUsers(dir / "backend").empty());
}

TEST_F(E2ESocial, AnAccountWithoutAnAddressOrWithAnotherAccountsAddressIsRefusedInWords) {
    // Added without an address, so the script below has to name this person by id in its authorize
    // step.
    auto bare = providers->AddAccount("facebook", "", "No Mail", "", 0);
    ASSERT_TRUE(bare);
    ASSERT_TRUE(providers->AddAccount("twitter", "ana@example.com", "Not Ana", "", 0));
    // Ana registered with her e-mail address before.
    auto registered = Run(std::string(kOnSignInScreen) +
                          "click Panel Parent/LoginPanel/CreateNewUserButton\n"
                          "waitfor //RegisterPanel visible\n"
                          "waitfor //FaderPanel hidden\n"
                          "type Panel Parent/RegisterPanel/NameInputField Ana\n"
                          "type Panel Parent/RegisterPanel/PhoneNumberInputField 0812\n"
                          "type Panel Parent/RegisterPanel/EmailInputField ana@example.com\n"
                          "type Panel Parent/RegisterPanel/PasswordInputField ana-pass-1\n"
                          "click Panel Parent/RegisterPanel/RegisterButton\n" +
                          kAtHome + kSignOut);
    ASSERT_EQ(registered.status, 0) << registered.output;

    // Ana's run ended with a sign-out, so this one begins on the sign-in screen. Each refusal must
    // show its own text and release the busy panel before the next step.
    auto r = Run(std::string(kOnSignInScreen) +
                 "click Panel Parent/LoginPanel/SignInViaFacebookButton\n"
                 "authorize facebook " + bare->id + " allow\n"
                 "waitfor Panel Parent/LoginPanel/ErrorValueText text=\"This account has no e-mail address, which the shop "
                 "needs. Add one at the provider or register with e-mail.\" 10\n"
                 "waitfor //BusyPanel hidden\n"
                 "click Panel Parent/LoginPanel/SignInViaTwitterButton\n"
                 "authorize twitter ana@example.com allow\n"
                 "waitfor Panel Parent/LoginPanel/ErrorValueText text=\"Account Exists With Different Credentials\" 10\n"
                 "waitfor //BusyPanel hidden\n"
                 "expect //HomePanel hidden\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // Only this run's log is searched, so Ana's own registration cannot disturb the check.
    EXPECT_TRUE(SignedInIds(r.output).empty()) << r.output;
    // The single account is the one Ana registered; neither refused attempt added another.
    EXPECT_EQ(backend::accounts::ListUsers(dir / "backend").size(), 1u);
}

} // namespace
