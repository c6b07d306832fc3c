// The accounts screens through the real dunmarel program, headless, driven by
// its automation driver against the backend it starts inside itself: a new
// customer registers and lands on the home screen, the next start signs in
// again from the saved sign-in, sign-out from the side menu ends on the
// sign-in screen and forgets the saved sign-in, a wrong password is shown in
// words, a damaged saved sign-in ends the start on the sign-in screen, and a
// saved sign-in refused after a password change elsewhere ends the start on a
// usable sign-in screen and is forgotten.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend/Backend.h"
#include "platform/http/HttpClient.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

// One request to a backend of this process, waited for by wall time.
nlohmann::json PostJson(const std::string& url, const nlohmann::json& body) {
    platform::HttpClient http;
    std::optional<platform::HttpResponse> reply;
    // The callback runs from Pump below, so without the loop no reply would ever be seen.
    http.Start(platform::HttpRequest::Post(url, body.dump(), "application/json"), [&](const platform::HttpResponse& r) { reply = r; });
    // The steady clock is used because a change of the system time cannot shorten or stretch the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!reply && std::chrono::steady_clock::now() < deadline) {
        http.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // No reply in time and a refused request both end as a JSON null. Callers therefore look at
    // is_object() before they read a field.
    if (!reply || !reply->IsSuccess()) return nullptr;
    // With the last argument false, a body that is not JSON gives a discarded value instead of an
    // exception. That is no object either, so it fails the same check in the caller.
    return nlohmann::json::parse(reply->Body, nullptr, false);
}

// The password changed as another device would: signed in, then the account updated.
bool ChangePassword(const std::string& baseUrl, const std::string& email, const std::string& from, const std::string& to) {
    // Ends in a colon, because the name of the operation is appended directly to it, as in
    // accounts:update.
    const std::string accounts = baseUrl + "/identitytoolkit.googleapis.com/v1/accounts:";
    auto signedIn = PostJson(accounts + "signInWithPassword?key=local-api-key",
                             {{"email", email}, {"password", from}, {"returnSecureToken", true}});
    // The token from this sign-in is what names the account in the update. If the old password is
    // not accepted there is no token, and the function returns false with nothing changed.
    if (!signedIn.is_object() || !signedIn.contains("idToken")) return false;
    auto updated = PostJson(accounts + "update?key=local-api-key",
                            {{"idToken", signedIn["idToken"]}, {"password", to}, {"returnSecureToken", true}});
    return updated.is_object() && updated.contains("localId");
}

// Starts from an empty device and ends signed in on the home screen, so the other tests use it as
// their first step. It waits for each panel to show and for FaderPanel to be hidden before it
// touches a field or button. The log command at the end puts the program's log into the output,
// which the tests then search.
const char* const kRegister =
    "waitfor //LoginPanel visible 30\n"
    "waitfor //FaderPanel hidden\n"
    "click Panel Parent/LoginPanel/CreateNewUserButton\n"
    "waitfor //RegisterPanel visible\n"
    "waitfor //FaderPanel hidden\n"
    "type Panel Parent/RegisterPanel/NameInputField Ana Lestari\n"
    "type Panel Parent/RegisterPanel/PhoneNumberInputField 081234567\n"
    "type Panel Parent/RegisterPanel/EmailInputField ana@example.com\n"
    "type Panel Parent/RegisterPanel/PasswordInputField ana-pass-1\n"
    "select Panel Parent/RegisterPanel/GenderDropdown 1\n"
    "click Panel Parent/RegisterPanel/RegisterButton\n"
    "waitfor //HomePanel visible 30\n"
    "waitfor //LoadingPanel hidden 30\n"
    "expect //LoginPanel hidden\n"
    "expect //RegisterPanel hidden\n"
    "log\n";

// Each test has a directory of its own, shared by all the program starts within that test. This is
// how a second start finds the sign-in that the first one left on disk, and why one test cannot
// see another's accounts.
class E2EAccounts : public ::testing::Test {
protected:
    testsupport::TempDir temp{"dunmarel-e2e-accounts"};
    // Refers to the path held by temp, so it has to be declared after it.
    const std::filesystem::path& dir = temp.Path();

    // This file decides how the next start goes. A registration writes it; signing out, or having
    // it refused, removes it. A sign-in typed on the sign-in screen does not write it. The tests
    // look for it, and delete or shorten it, to set up the start they want.
    std::filesystem::path SavedSignIn() const { return dir / "data" / "QuorvithId" / "vxnlckrhdge=.brovane"; }
    // The tests expect this file to be absent after a start, even when one of them has put it
    // there beforehand.
    std::filesystem::path KeptSession() const { return dir / "data" / "private" / "auth-session.json"; }

    // Returns when the program has ended. The tests take a status of 0 to mean that each command
    // of the script held, so the waits and expectations inside a script count as checks too. The
    // environment comes before the arguments here, the reverse of RunHeadless, so a caller with
    // arguments only passes an empty environment first.
    testsupport::ProgramResult Run(const std::string& script, const std::string& environment = "", const std::string& arguments = "") {
        return testsupport::RunHeadless(dir, script, arguments, environment);
    }
};

TEST_F(E2EAccounts, RegisterThenTheNextStartSignsInAgain) {
    auto registered = Run(kRegister);
    ASSERT_EQ(registered.status, 0) << registered.output;
    ASSERT_TRUE(std::filesystem::exists(SavedSignIn())) << registered.output;
    struct stat info {};
    ASSERT_EQ(::stat(SavedSignIn().c_str(), &info), 0);
    // The mask drops the bits for the kind of file and leaves the permissions: 0600 lets the owner
    // read and write and gives nobody else access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(registered.output.find("ana-pass-1"), std::string::npos) << "the password reached the log";
    EXPECT_NE(registered.output.find("[ProfileData] Save Status: True"), std::string::npos) << registered.output;
    EXPECT_FALSE(std::filesystem::exists(KeptSession())) << "no refresh token is kept in clear";
    // A kept session left by an earlier version is removed at the next start.
    std::ofstream(KeptSession()) << R"({"uid":"u","email":"ana@example.com","refreshToken":"left-behind"})";

    // Nothing is typed in this script, so the home screen can only be reached through the saved
    // sign-in.
    auto again = Run("waitfor //HomePanel visible 30\n"
                     "waitfor //LoadingPanel hidden 30\n"
                     "waitfor //FaderPanel hidden\n"
                     "expect //LoginPanel hidden\n"
                     "log\n");
    EXPECT_EQ(again.status, 0) << again.output;
    // The log line shows that the start really signed in again, and did not just open the home
    // screen.
    EXPECT_NE(again.output.find("Sign in via email ana@example.com"), std::string::npos) << again.output;
    EXPECT_FALSE(std::filesystem::exists(KeptSession()));
}

TEST_F(E2EAccounts, SignOutEndsOnTheSignInScreenAndTheNextStartStaysThere) {
    ASSERT_EQ(Run(kRegister).status, 0);
    // The half second gives the side menu time to open before its entry is clicked. At the end the
    // top and bottom panels have to be hidden as well as the home panel, so that nothing of the
    // signed-in screens is left around the sign-in screen.
    auto signOut = Run("waitfor //HomePanel visible 30\n"
                       "waitfor //LoadingPanel hidden 30\n"
                       "waitfor //FaderPanel hidden\n"
                       "click //ToggleMoreDetailPanelButton\n"
                       "wait 0.5\n"
                       "click //Sign Out\n"
                       "waitfor //FaderPanel visible 5\n"
                       "expect //BusyPanel hidden\n"
                       "waitfor //LoginPanel visible 10\n"
                       "waitfor //FaderPanel hidden\n"
                       "expect //BusyPanel hidden\n"
                       "expect //HomePanel hidden\n"
                       "expect //TopPanel hidden\n"
                       "expect //BottomPanel hidden\n");
    EXPECT_EQ(signOut.status, 0) << signOut.output;
    // Checked on disk before the next start, so that a start which stays on the sign-in screen is
    // known to have had nothing to read.
    EXPECT_FALSE(std::filesystem::exists(SavedSignIn()));

    auto next = Run("waitfor //LoginPanel visible 30\n"
                    "waitfor //LoadingPanel hidden 30\n"
                    "expect //HomePanel hidden\n"
                    "log\n");
    EXPECT_EQ(next.status, 0) << next.output;
    // The line is missing from the log, so the program did not try to sign in and fail; it did not
    // try at all.
    EXPECT_EQ(next.output.find("Sign in via email"), std::string::npos) << next.output;
}

TEST_F(E2EAccounts, AWrongPasswordIsShownInWordsAndTheRightOneLeadsHome) {
    ASSERT_EQ(Run(kRegister).status, 0);
    // As on another device: the account exists, nothing is saved here.
    std::filesystem::remove(SavedSignIn());
    // Makes three attempts in one run. The second changes only the address and keeps the wrong
    // password, which does not matter for an account that does not exist. The two errors have
    // different texts, so the wait for the second cannot be met by the message left from the
    // first. Each wait for BusyPanel to be hidden keeps the next typing from starting while a
    // request is still out.
    auto r = Run("waitfor //LoginPanel visible 30\n"
                 "waitfor //LoadingPanel hidden 30\n"
                 "waitfor //FaderPanel hidden\n"
                 "type Panel Parent/LoginPanel/EmailInputField ana@example.com\n"
                 "type Panel Parent/LoginPanel/PasswordInputField not-her-pass\n"
                 "click Panel Parent/LoginPanel/SignInViaEmailButton\n"
                 "waitfor Panel Parent/LoginPanel/ErrorValueText text=Wrong Password\n"
                 "waitfor //BusyPanel hidden\n"
                 "expect //HomePanel hidden\n"
                 "type Panel Parent/LoginPanel/EmailInputField nobody@example.com\n"
                 "click Panel Parent/LoginPanel/SignInViaEmailButton\n"
                 "waitfor Panel Parent/LoginPanel/ErrorValueText text=User Not Found\n"
                 "waitfor //BusyPanel hidden\n"
                 "type Panel Parent/LoginPanel/EmailInputField ana@example.com\n"
                 "type Panel Parent/LoginPanel/PasswordInputField ana-pass-1\n"
                 "click Panel Parent/LoginPanel/SignInViaEmailButton\n"
                 "waitfor //HomePanel visible 30\n"
                 "waitfor //LoadingPanel hidden 30\n"
                 "expect //LoginPanel hidden\n");
    EXPECT_EQ(r.status, 0) << r.output;
    // A sign-in on the sign-in screen saves nothing on the device.
    EXPECT_FALSE(std::filesystem::exists(SavedSignIn()));
}

TEST_F(E2EAccounts, ADamagedSavedSignInEndsTheStartOnTheSignInScreen) {
    auto registered = Run(kRegister);
    ASSERT_EQ(registered.status, 0) << registered.output;
    ASSERT_TRUE(std::filesystem::exists(SavedSignIn()));
    // The same script serves both kinds of damage, since a record that cannot be read has to end
    // like no record at all.
    const std::string afterStart = "waitfor //LoginPanel visible 30\n"
                                   "waitfor //LoadingPanel hidden 30\n"
                                   "expect //HomePanel hidden\n";

    // Read with another key.
    auto otherKey = Run(afterStart, "DUNMAREL_ENCRYPTION_KEY=another-key-entirely");
    // A status of 0 also shows that the unreadable record did not end the program early.
    EXPECT_EQ(otherKey.status, 0) << otherKey.output;
    EXPECT_NE(otherKey.output.find("The saved sign-in does not read as a record"), std::string::npos) << otherKey.output;

    // Cut short.
    std::filesystem::resize_file(SavedSignIn(), std::filesystem::file_size(SavedSignIn()) / 2);
    // The usual key is back here, so the missing half alone makes the record unreadable. The start
    // with the other key must have left the file in place, because file_size and resize_file throw
    // when there is none.
    auto cut = Run(afterStart);
    EXPECT_EQ(cut.status, 0) << cut.output;
    EXPECT_NE(cut.output.find("The saved sign-in does not read as a record"), std::string::npos) << cut.output;
    // Half a record must not lead to a sign-in with whatever could still be read from it.
    EXPECT_EQ(cut.output.find("Sign in via email"), std::string::npos) << cut.output;
}

TEST_F(E2EAccounts, ASavedSignInRefusedAfterAPasswordChangeEndsOnAUsableSignInScreenAndIsForgotten) {
    // A backend of this test's own, so the password can be changed between two starts.
    backend::BackendOptions options;
    // The backend's data lies in this test's directory, so no account from an earlier run can
    // clash with the registration.
    options.dataDir = dir / "backend";
    options.seedDemoShop = false;
    // An empty function, which keeps the backend's own lines out of the test output.
    options.log = [](const std::string&) {};
    backend::Backend server(options);
    // The server runs on in this process while the program is started three times, so the account
    // from the first start is still known in the later ones.
    server.Start();
    const std::string useServer = "--backend " + server.BaseUrl();

    // The empty second argument is the environment; the backend's address goes in as a program
    // argument.
    auto registered = Run(kRegister, "", useServer);
    ASSERT_EQ(registered.status, 0) << registered.output;
    ASSERT_TRUE(std::filesystem::exists(SavedSignIn()));
    // Done over HTTP from this process and not through the program, so the file on disk still
    // holds the old password when the next start reads it.
    ASSERT_TRUE(ChangePassword(server.BaseUrl(), "ana@example.com", "ana-pass-1", "changed-elsewhere-1"));

    // The start ends on the sign-in screen with nothing covering it, and it takes the new password.
    auto refused = Run("waitfor //LoginPanel visible 30\n"
                       "waitfor //LoadingPanel hidden 30\n"
                       "waitfor //FaderPanel hidden\n"
                       "expect //HomePanel hidden\n"
                       "type Panel Parent/LoginPanel/EmailInputField ana@example.com\n"
                       "type Panel Parent/LoginPanel/PasswordInputField changed-elsewhere-1\n"
                       "click Panel Parent/LoginPanel/SignInViaEmailButton\n"
                       "waitfor //HomePanel visible 30\n"
                       "waitfor //LoadingPanel hidden 30\n"
                       "expect //LoginPanel hidden\n"
                       "log\n",
                       "", useServer);
    EXPECT_EQ(refused.status, 0) << refused.output;
    EXPECT_NE(refused.output.find("Sign in via email ana@example.com"), std::string::npos) << refused.output;
    // The successful sign-in at the end of that script does not bring the file back, since the
    // sign-in screen saves nothing.
    EXPECT_FALSE(std::filesystem::exists(SavedSignIn())) << "a refused saved sign-in is forgotten";
    EXPECT_EQ(refused.output.find("changed-elsewhere-1"), std::string::npos) << "the password reached the log";

    // The next start does not try it again.
    auto next = Run("waitfor //LoginPanel visible 30\n"
                    "waitfor //LoadingPanel hidden 30\n"
                    "waitfor //FaderPanel hidden\n"
                    "log\n",
                    "", useServer);
    // The run before ended on the home screen, yet this one has to stop at the sign-in screen,
    // because no saved sign-in is left to start from.
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(next.output.find("Sign in via email"), std::string::npos) << next.output;
}

TEST_F(E2EAccounts, ARegistrationWithAnAddressInUseSaysSoOnTheRegistrationScreen) {
    ASSERT_EQ(Run(kRegister).status, 0);
    // The account stays with the backend, but this device loses its sign-in. The next start
    // therefore opens on the sign-in screen, where the registration can be reached.
    std::filesystem::remove(SavedSignIn());
    // The first press on the register button comes with empty fields, and its message is checked
    // with expect, without a wait. The second press has to ask the backend whether the address is
    // in use, so its message is waited for. The texts differ, so the first message cannot pass for
    // the second.
    auto r = Run("waitfor //LoginPanel visible 30\n"
                 "waitfor //LoadingPanel hidden 30\n"
                 "waitfor //FaderPanel hidden\n"
                 "click Panel Parent/LoginPanel/CreateNewUserButton\n"
                 "waitfor //RegisterPanel visible\n"
                 "waitfor //FaderPanel hidden\n"
                 "click Panel Parent/RegisterPanel/RegisterButton\n"
                 "expect Panel Parent/RegisterPanel/ErrorValueText text=Nama tidak boleh kosong\n"
                 "type Panel Parent/RegisterPanel/NameInputField Ana\n"
                 "type Panel Parent/RegisterPanel/PhoneNumberInputField 0812\n"
                 "type Panel Parent/RegisterPanel/EmailInputField ana@example.com\n"
                 "type Panel Parent/RegisterPanel/PasswordInputField other-pass-1\n"
                 "click Panel Parent/RegisterPanel/RegisterButton\n"
                 "waitfor Panel Parent/RegisterPanel/ErrorValueText text=Email Already In Use\n"
                 "waitfor //BusyPanel hidden\n"
                 "expect //RegisterPanel visible\n"
                 "expect //HomePanel hidden\n");
    EXPECT_EQ(r.status, 0) << r.output;
    // The file was removed before this start, so finding it now would mean that a refused
    // registration had saved a sign-in.
    EXPECT_FALSE(std::filesystem::exists(SavedSignIn()));
}

} // namespace
