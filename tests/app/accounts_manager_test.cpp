// The authentication service against the local backend: the state-changed
// notification (repeated, switched account, sign-out), the one-shot sign-in
// listeners, registration with the saved sign-in and the new profile, the
// start-up sign-in holding the loading pass, a corrupt saved sign-in, the
// password-reset calls and what never reaches the log.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "accounts_fixture.h"
#include "backend/accounts/AccountStore.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/LoadingManager.h"
#include "app/Records/UserData.h"
#include "app/Utilities/Utility.h"
#include "engine/json/Record.h"
#include "firebase/auth/AuthClient.h"
#include "tests/support/ProgramRun.h"

using testing_app::AccountsRun;
using testing_app::LinesMentioning;
using Dunmarel::Assets::Scripts::Utilities::Utility;
using SignInTask = FirebaseAuthenticationManager::SignInTask;

namespace {

// Runs real sign-ins, registrations and sign-outs against the local backend and judges the service
// by what they leave behind: its User and ProfileData, the saved sign-in file at SavedSignInPath,
// the visible panels and the lines in the in-memory log. Results arrive over frames, so a test
// starts a call and then pumps until a condition holds. The fixture's tests share two accounts
// made in SetUp and start the service themselves; the plain tests build their own AccountsRun,
// because their network settings or the accounts that exist differ from the fixture's. A saved
// sign-in has to be written before Initialize, which is when the service reads it.
std::string SavedSignInPath() { return Utility::GetEncryptedPath("UserData", UserData::Folder()); }

// Starting the service is left to the test body, so a test can first put a saved sign-in or a
// loading queue in place.
class AuthenticationService : public ::testing::Test {
protected:
    AccountsRun run;
    std::string anaId, budiId;

    // Both accounts are known to the backend but have no stored profile yet, which the test of the
    // profile made from the email depends on.
    void SetUp() override {
        anaId = run.MakeAccount("ana@example.com", "ana-pass-1");
        budiId = run.MakeAccount("budi@example.com", "budi-pass-1");
    }
    FirebaseAuthenticationManager& Auth() { return run.Auth(); }
    // A failed ASSERT leaves this helper but not the test that called it, so later failures in the
    // same test may only be consequences of this one.
    void Initialize() {
        Auth().Initialize();
        ASSERT_TRUE(run.PumpUntil([&] { return Auth().IsInitialized(); }));
    }
    // Signs in through the service and waits until the profile has loaded
    // and the home screen is shown after the loading pass.
    void SignIn(const std::string& email, const std::string& password, const std::string& uid) {
        Auth().SignInViaEmail(email, password);
        // All three parts matter when accounts are switched: User is already set from the earlier
        // sign-in, and the profile can still be the former one after the id has changed. The null
        // check comes first because User is empty before the first sign-in.
        ASSERT_TRUE(run.PumpUntil([&] { return Auth().User && Auth().User->UserId == uid && Auth().ProfileData->Email() == email; }))
            << email;
        // Gives the loading pass time to begin. After a switch the home screen is already visible,
        // so the next wait could otherwise be met before the new pass has started.
        run.Backend().Seconds(1);
        ASSERT_TRUE(run.PumpUntil([&] { return run.Visible("HomePanel") && !LoadingManager::IsLoading() && !run.BusyShown(); }));
        // The profile is stored (a new one is saved for an account without).
        ASSERT_TRUE(run.PumpUntil([&] { return !run.Backend().AdminGet("ProfileData/" + uid).is_null(); }));
    }
};

TEST_F(AuthenticationService, ARepeatedNotificationForTheSameAccountDoesNothing) {
    Initialize();
    SignIn("ana@example.com", "ana-pass-1", anaId);
    ASSERT_EQ(LinesMentioning(run.Log(), "Signed in " + anaId), 1u);
    // Kept for the failure message below, where it shows how many reads the real sign-in caused.
    const std::size_t profileReads = LinesMentioning(run.Log(), "Data reference");

    // The counts below start from zero, so a line from the real sign-in cannot be mistaken for one
    // from the repeated notifications.
    run.Log().Clear();
    // The handler is called directly, with the same account still current, in place of a
    // notification from the accounts client.
    Auth().AuthStateChanged(&FirebaseServices::Auth());
    Auth().AuthStateChanged(&FirebaseServices::Auth());
    // The expectations that follow are about things that must not happen, so work started by
    // mistake gets two seconds to show up in the log.
    run.Backend().Seconds(2);
    EXPECT_EQ(LinesMentioning(run.Log(), "Signed in "), 0u);
    EXPECT_EQ(LinesMentioning(run.Log(), "Data reference"), 0u) << "no second profile load (before: " << profileReads << ")";
    EXPECT_FALSE(LoadingManager::IsLoading()) << "no second loading pass";
    EXPECT_EQ(Auth().User->UserId, anaId);
}

TEST_F(AuthenticationService, SwitchingAccountsSignsTheNewOneInWithoutASignOut) {
    Initialize();
    SignIn("ana@example.com", "ana-pass-1", anaId);
    // Setting the values on the service's UserData writes the saved sign-in file, which gives the
    // check further down something that a sign-out would have deleted.
    Auth().UserData.SetEmail("ana@example.com");
    Auth().UserData.SetPassword("ana-pass-1");

    // No Logout comes before this call; the service has to replace the current user on its own.
    SignIn("budi@example.com", "budi-pass-1", budiId);
    EXPECT_EQ(LinesMentioning(run.Log(), "Signed in " + budiId), 1u);
    // The sign-out sequence did not run: the saved sign-in is still there.
    EXPECT_TRUE(std::filesystem::exists(SavedSignInPath()));
    EXPECT_FALSE(run.Visible("LoginPanel"));
    // The map entry for the default app has to follow the switch as well, not just User.
    EXPECT_EQ(Auth().UserByAuth[FirebaseAuthenticationManager::kDefaultAppName]->UserId, budiId);
}

// A failed attempt counts as a finished one: it uses up the listener, so the later successful
// sign-in must not reach it.
TEST_F(AuthenticationService, ASignInListenerHearsTheNextFinishedSignInOnlyOnce) {
    Initialize();
    int heard = 0;
    std::optional<SignInTask> first;
    Auth().SignInViaEmail("ana@example.com", "wrong-pass-1", [&](const SignInTask& task) {
        ++heard;
        first = task;
    });
    ASSERT_TRUE(run.PumpUntil([&] { return heard > 0; }));
    EXPECT_TRUE(first->IsFaulted());
    // The listener is already gone after the failure, before another attempt is made.
    EXPECT_EQ(Auth().OnLoginCompletedEvent.Count(), 0u);

    SignIn("ana@example.com", "ana-pass-1", anaId);
    // A listener that had stayed registered would have raised this to 2.
    EXPECT_EQ(heard, 1);
}

TEST_F(AuthenticationService, RegistrationSavesTheSignInOwnerOnlyAndStoresTheNewProfile) {
    Initialize();
    std::optional<SignInTask> finished;
    Auth().CreateNewUser("citra@example.com", "citra-pass-1", "Citra", "0813", "", Dunmarel::GenderEnum::Female,
                         [&](const SignInTask& task) { finished = task; });
    // The callback may run several frames after the call, so the optional doubles as the sign that
    // it has come.
    ASSERT_TRUE(run.PumpUntil([&] { return finished.has_value(); }));
    ASSERT_TRUE(finished->IsCompletedSuccessfully());
    ASSERT_TRUE(Auth().User);
    const std::string uid = Auth().User->UserId;

    // The saved sign-in: in "QuorvithId" under the external storage root, 0600, both values.
    const std::string path = SavedSignInPath();
    EXPECT_EQ(std::filesystem::path(path).filename(), "vxnlckrhdge=.brovane");
    EXPECT_EQ(std::filesystem::path(path).parent_path().filename(), "QuorvithId");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask 0777 drops the file-type bits of st_mode and leaves the permissions; 0600 is read
    // and write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    UserData saved;
    // Read back through the same record class the app uses, so the file must also decrypt and
    // parse, not merely exist.
    auto loaded = UserData::Load(&saved);
    ASSERT_TRUE(loaded.Ok()) << loaded.Message;
    EXPECT_EQ(saved.Email(), "citra@example.com");
    // Only the length is compared here: 12 characters for the password given above.
    EXPECT_EQ(engine::json::ToJson(saved)["_password"].size(), std::string("citra-pass-1").size());

    auto stored = run.Backend().AdminGet("ProfileData/" + uid);
    EXPECT_EQ(stored["_email"], "citra@example.com");
    EXPECT_EQ(stored["_userName"], "Citra");
    EXPECT_EQ(stored["_phoneNumber"], "0813");
    // The gender is stored as a number; Female, passed above, becomes 1.
    EXPECT_EQ(stored["_gender"], 1);
    EXPECT_EQ(stored["_role"], "user");
    EXPECT_EQ(Auth().ProfileData->Username(), "Citra");

    // The sign-in from a screen ends on the home screen behind one loading pass.
    ASSERT_TRUE(run.PumpUntil([&] { return run.Visible("HomePanel") && !LoadingManager::IsLoading(); }));
    EXPECT_FALSE(run.BusyShown());
}

TEST_F(AuthenticationService, AFailedRegistrationSavesNothingAndKeepsTheProfile) {
    Initialize();
    // Held so that the end of the test can tell whether the failed registration replaced the
    // profile.
    auto profileBefore = Auth().ProfileData;
    std::optional<SignInTask> finished;
    Auth().CreateNewUser("ana@example.com", "another-pass-1", "Ana", "0812", "", Dunmarel::GenderEnum::Male,
                         [&](const SignInTask& task) { finished = task; });
    ASSERT_TRUE(run.PumpUntil([&] { return finished.has_value(); }));
    EXPECT_TRUE(finished->IsFaulted());
    // The address belongs to an account made in SetUp and the password differs from that
    // account's, so the refusal is about the address.
    EXPECT_EQ(Utility::GetErrorString(*finished), "Email Already In Use");
    EXPECT_FALSE(std::filesystem::exists(SavedSignInPath()));
    EXPECT_EQ(Auth().ProfileData, profileBefore);
    EXPECT_FALSE(Auth().User);
    EXPECT_FALSE(run.BusyShown());
}

TEST_F(AuthenticationService, AnAccountWithoutStoredProfileGetsOneFromItsEmail) {
    Initialize();
    // Checks the starting point: without it, a profile that was there from the beginning would
    // make the test pass for the wrong reason.
    ASSERT_TRUE(run.Backend().AdminGet("ProfileData/" + budiId).is_null());
    SignIn("budi@example.com", "budi-pass-1", budiId);
    ASSERT_TRUE(run.PumpUntil([&] { return !run.Backend().AdminGet("ProfileData/" + budiId).is_null(); }));
    auto stored = run.Backend().AdminGet("ProfileData/" + budiId);
    EXPECT_EQ(stored["_email"], "budi@example.com");
    EXPECT_EQ(stored["_role"], "user");
    EXPECT_EQ(Auth().ProfileData->Email(), "budi@example.com");
}

TEST_F(AuthenticationService, TheSavedSignInSignsInBeforeTheServiceReportsAndQueuesTheUserDataOnce) {
    {
        // The record lives only in this block. Its setters write the file, and the service later
        // has to find the sign-in there rather than in a shared object.
        UserData saved;
        saved.SetEmail("ana@example.com");
        saved.SetPassword("ana-pass-1");
    }
    // The start-up pass: the service, then a job that looks at what the service left.
    bool signedInWhenReady = false;
    std::size_t userDataJobsWhenReady = 0;
    // The order of the two jobs is the point of the test: the probe is queued second, so it runs
    // when the service has reported itself done and sees the state the next job would see.
    LoadingManager::AddLoading(&Auth());
    LoadingManager::AddLoading("Probe", [&] {
        signedInWhenReady = Auth().User != nullptr;
        // Each comparison adds 0 or 1, so this counts the matching jobs. Two would mean that both
        // the start-up sign-in and the state notification had queued the user data.
        for (auto& job : LoadingManager::Queue()) userDataJobsWhenReady += job->LoadingName == "Load User Data";
    });
    bool passDone = false;
    LoadingManager::StartLoading([&] { passDone = true; });
    ASSERT_TRUE(run.PumpUntil([&] { return passDone; }));
    EXPECT_TRUE(signedInWhenReady);
    EXPECT_EQ(userDataJobsWhenReady, 1u);
    ASSERT_TRUE(Auth().User);
    EXPECT_EQ(Auth().User->UserId, anaId);
    EXPECT_EQ(LinesMentioning(run.Log(), "Sign in via email ana@example.com"), 1u);
    EXPECT_FALSE(run.Visible("LoginPanel"));
}

TEST(AuthenticationServiceStart, ARefusedSavedSignInStillReportsShowsTheSignInScreenAndIsForgotten) {
    // A null Password stands for an account that is not created at all; otherwise it is the saved
    // password, which differs from the real one.
    const struct {
        const char* What;
        const char* Password;
        const char* Refusal;
    } cases[] = {
        {"the password changed elsewhere", "changed-elsewhere-1", "Wrong Password"},
        {"the account is gone", nullptr, "User Not Found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        AccountsRun run;
        if (c.Password) run.MakeAccount("ana@example.com", "ana-pass-1");
        // In the first case the file holds changed-elsewhere-1 while the account was made with
        // ana-pass-1, giving Wrong Password. In the second the file holds ana-pass-1 but there is
        // no such account, giving User Not Found.
        const std::string saved = c.Password ? c.Password : "ana-pass-1";
        {
            UserData data;
            data.SetEmail("ana@example.com");
            data.SetPassword(saved);
        }
        run.Auth().Initialize();
        ASSERT_TRUE(run.PumpUntil([&] { return run.Auth().IsInitialized(); }));
        EXPECT_FALSE(run.Auth().User);
        // A separate wait, since the service may report itself initialised before the sign-in
        // screen is shown.
        ASSERT_TRUE(run.PumpUntil([&] { return run.Visible("LoginPanel"); }));
        EXPECT_FALSE(std::filesystem::exists(SavedSignInPath()));
        EXPECT_FALSE(run.Auth().UserData.ReadyToLogin());
        // The log line carries the reason, so the two cases are told apart here.
        EXPECT_EQ(LinesMentioning(run.Log(), std::string("refused the saved sign-in (") + c.Refusal + "); it is forgotten"), 1u);
        EXPECT_EQ(LinesMentioning(run.Log(), saved), 0u);
    }
}

TEST(AuthenticationServiceWithoutNetwork, ASavedSignInThatCouldNotBeTriedIsKept) {
    testing_app::BackendRunOptions options;
    // The addresses point at port 1 of the local machine, where no accounts service is expected to
    // answer, and the two-second limit keeps the attempt short.
    options.adjustConfig = [](firebase::FirebaseConfig& config) {
        config.AuthUrl = "http://127.0.0.1:1";
        config.SecureTokenUrl = "http://127.0.0.1:1/token";
        config.RequestTimeoutSeconds = 2;
    };
    AccountsRun run(options);
    {
        UserData saved;
        saved.SetEmail("ana@example.com");
        saved.SetPassword("ana-pass-1");
    }
    run.Auth().Initialize();
    ASSERT_TRUE(run.PumpUntil([&] { return run.Auth().IsInitialized(); }));
    EXPECT_FALSE(run.Auth().User);
    // A failed connection says nothing about whether the password is right, so the file stays for
    // a later start; a refusal by the backend, tested above, deletes it.
    EXPECT_TRUE(std::filesystem::exists(SavedSignInPath()));
    EXPECT_TRUE(run.Auth().UserData.ReadyToLogin());
    EXPECT_EQ(LinesMentioning(run.Log(), "it is forgotten"), 0u);
}

TEST(AuthenticationServiceStart, ACorruptSavedSignInIsLoggedAndTreatedAsNone) {
    // Damage runs on the finished file. The case with another key leaves the file alone and
    // changes what it is decrypted with.
    struct Case {
        const char* What;
        std::function<void(const std::string& path)> Damage;
    };
    const Case cases[] = {
        {"another key",
         [](const std::string&) {
             Utility::SetEncryptionKeySource([] {
                 const std::string key = "a-different-key";
                 return Utility::Bytes(key.begin(), key.end());
             });
         }},
        {"cut short", [](const std::string& path) { std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        AccountsRun run;
        run.MakeAccount("dewi@example.com", "dewi-secret-1");
        UserData saved;
        saved.SetEmail("dewi@example.com");
        saved.SetPassword("dewi-secret-1");
        // Must come after both setters, which write the file with the run's own key, and before
        // Initialize, which reads it.
        c.Damage(SavedSignInPath());
        run.Log().Clear();

        run.Auth().Initialize();
        ASSERT_TRUE(run.PumpUntil([&] { return run.Auth().IsInitialized(); }));
        EXPECT_FALSE(run.Auth().User);
        EXPECT_FALSE(run.Auth().UserData.ReadyToLogin());
        // One line about the unreadable file and, below, no sign-in attempt: the service goes on
        // as if nothing had been saved.
        EXPECT_EQ(LinesMentioning(run.Log(), "The saved sign-in"), 1u);
        EXPECT_EQ(LinesMentioning(run.Log(), "dewi-secret-1"), 0u);
        EXPECT_EQ(LinesMentioning(run.Log(), "Sign in via email"), 0u);
    }
}

TEST_F(AuthenticationService, SignOutClearsTheUserDeletesTheSavedSignInAndShowsTheSignInScreen) {
    Initialize();
    SignIn("ana@example.com", "ana-pass-1", anaId);
    // Makes sure there is a saved sign-in for the sign-out to delete.
    Auth().UserData.SetEmail("ana@example.com");
    Auth().UserData.SetPassword("ana-pass-1");
    bool heardSignOut = false;
    Auth().OnSignedOut.AddListener([&] { heardSignOut = true; });

    Auth().Logout();
    // The user is cleared some frames after Logout returns; the checks below hold from that moment
    // on.
    ASSERT_TRUE(run.PumpUntil([&] { return !Auth().User; }));
    EXPECT_TRUE(heardSignOut);
    EXPECT_FALSE(std::filesystem::exists(SavedSignInPath()));
    EXPECT_FALSE(run.BusyShown()) << "nothing is waited for";
    ASSERT_TRUE(run.PumpUntil([&] { return run.Visible("LoginPanel"); }));
    EXPECT_FALSE(run.BusyShown());
    EXPECT_FALSE(run.Visible("HomePanel"));
    EXPECT_FALSE(Auth().UserData.ReadyToLogin());
}

TEST_F(AuthenticationService, PasswordResetOfTheSignedInAccountAndWithNobodySignedIn) {
    Initialize();
    int calls = 0;
    // With nobody signed in there is no address to send to, and the callback is not called at all,
    // not even with an error.
    Auth().ResetPassword([&](const engine::Task<>&) { ++calls; });
    run.Backend().Seconds(1);
    EXPECT_EQ(calls, 0);

    SignIn("ana@example.com", "ana-pass-1", anaId);
    std::optional<engine::Task<>> sent;
    Auth().ResetPassword([&](const engine::Task<>& task) { sent = task; });
    // The service shows no busy overlay for this call; on the password-reset screen the overlay
    // does appear.
    EXPECT_FALSE(run.BusyShown());
    ASSERT_TRUE(run.PumpUntil([&] { return sent.has_value(); }));
    EXPECT_TRUE(sent->IsCompletedSuccessfully());
}

TEST_F(AuthenticationService, AnAddressVerifiedThroughTheMailedLinkIsSeenOnceTheAccountIsReadAgain) {
    Initialize();
    int reloads = 0;
    Auth().SendVerifyEmail();
    Auth().ReloadUser([&] { ++reloads; });
    run.Backend().Seconds(1);
    EXPECT_EQ(reloads, 0) << "nobody is signed in";
    // The backend keeps its outgoing mail in this folder, so an empty outbox proves that no
    // request got through.
    EXPECT_TRUE(backend::accounts::ReadOutbox(run.Backend().Folder() / "backend").empty());

    SignIn("ana@example.com", "ana-pass-1", anaId);
    ASSERT_FALSE(Auth().User->IsEmailVerified);
    Auth().SendVerifyEmail();
    std::string link;
    // The mail is written by the backend in its own time, so the outbox is read again on every
    // turn. A later matching mail would replace the link of an earlier one.
    ASSERT_TRUE(run.PumpUntil([&] {
        for (const auto& mail : backend::accounts::ReadOutbox(run.Backend().Folder() / "backend"))
            if (mail.requestType == "VERIFY_EMAIL" && mail.to == "ana@example.com") link = mail.link;
        return !link.empty();
    }));
    Auth().ReloadUser([&] { ++reloads; });
    ASSERT_TRUE(run.PumpUntil([&] { return reloads == 1; }));
    EXPECT_FALSE(Auth().User->IsEmailVerified) << "the link is not opened yet";

    // Opens the link outside the app, as a mail reader would. The single quotes keep characters
    // such as & away from the shell, and the noproxy option sends the request straight to the
    // local backend even where a proxy is configured.
    auto opened = testsupport::RunCommand("curl -s --noproxy '*' '" + link + "'");
    ASSERT_EQ(opened.status, 0) << opened.output;
    // The app learns of the change only by reading the account again, so the flag turns true with
    // this second reload and not with the opened link.
    Auth().ReloadUser([&] { ++reloads; });
    ASSERT_TRUE(run.PumpUntil([&] { return reloads == 2; }));
    EXPECT_TRUE(Auth().User->IsEmailVerified);
    EXPECT_EQ(Auth().User->UserId, anaId);
}

TEST_F(AuthenticationService, NeitherPasswordsNorTokensReachTheLog) {
    Initialize();
    SignIn("ana@example.com", "ana-pass-1", anaId);
    // Signing out and in again puts both directions, and a second set of tokens, through the log.
    Auth().Logout();
    ASSERT_TRUE(run.PumpUntil([&] { return run.Visible("LoginPanel") && !run.BusyShown(); }));
    SignIn("ana@example.com", "ana-pass-1", anaId);
    const auto* account = FirebaseServices::Auth().CurrentUser();
    ASSERT_NE(account, nullptr);
    // Shows that the token change was logged at all; without such a line the two token checks
    // below would prove little.
    EXPECT_GE(LinesMentioning(run.Log(), "The ID token has changed"), 1u);
    EXPECT_EQ(LinesMentioning(run.Log(), "ana-pass-1"), 0u);
    EXPECT_EQ(LinesMentioning(run.Log(), account->IdToken), 0u);
    EXPECT_EQ(LinesMentioning(run.Log(), account->RefreshToken), 0u);
}

} // namespace
