#include "app/Managers/FirebaseAuthenticationManager.h"

#include <exception>

#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/GuiManager.h"
#include "app/Managers/IStartScreens.h"
#include "app/Managers/LoadingManager.h"
#include "app/Managers/PushTokenAccess.h"
#include "app/Managers/SocialMediaManager.h"
#include "app/Utilities/Utility.h"
#include "engine/widgets/Text.h"
#include "firebase/FirebaseError.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;
using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

// No account before and none now counts as the same; one missing side counts as a change.
// Otherwise only the user id decides, so a new e-mail address on the same account is no change.
bool SameAccount(const firebase::auth::User* current, const std::shared_ptr<const SignedInUser>& previous) {
    if (!current || !previous) return !current && !previous;
    return current->Uid == previous->UserId;
}

void ShowSignInScreen() { StartScreens().ShowSignInScreen(); }

// The accounts service refused the address or the password themselves (not
// the network, not a limit on attempts): signing in with them again cannot work.
bool RefusesTheCredentials(const FirebaseAuthenticationManager::SignInTask& task) {
    if (!task.IsFaulted() || !task.Exception()) return false;
    using firebase::ErrorCode;
    // A task can carry several failures; one refusal among them is enough.
    for (const auto& failure : task.Exception()->Flatten()) {
        // With e-mail enumeration protection the hosted service names neither the address nor the password.
        if (failure.Message.rfind("INVALID_LOGIN_CREDENTIALS", 0) == 0) return true;
        // A failure without a code can be recognised only by its message, which was checked above.
        if (!failure.Code) continue;
        switch (static_cast<ErrorCode>(*failure.Code)) {
        case ErrorCode::WrongPassword:
        case ErrorCode::UserNotFound:
        case ErrorCode::UserDisabled:
        case ErrorCode::InvalidEmail:
        case ErrorCode::InvalidCredential:
            return true;
        // Other codes, such as a network failure, do not count as a refusal, and the loop goes on
        // to the next failure.
        default:
            break;
        }
    }
    return false;
}

} // namespace

// Fetched on first use and kept, so the notification handlers can compare their sender with _auth.
firebase::auth::AuthClient& FirebaseAuthenticationManager::Auth() {
    if (!_auth) _auth = &FirebaseServices::Auth();
    return *_auth;
}

// Does not report ready itself; AutoLogin does that. The listeners are attached before AutoLogin
// so that the state change caused by the saved sign-in is not missed.
void FirebaseAuthenticationManager::Initialize() {
    ProfileData = std::make_shared<::ProfileData>();
    UserData = {};
    // An unreadable saved sign-in is logged and the start-up goes on.
    if (auto loaded = ::UserData::Load(&UserData); !loaded.Ok()) {
        const std::string what = loaded.Code == engine::StatusCode::InvalidData ? loaded.Message
                                                                                : "The saved sign-in cannot be read: " + loaded.Message;
        engine::Debug::LogError("[FirebaseAuthenticationManager] " + what + "; starting without it");
    }
    DebugLog("Setting up Firebase Auth");
    auto& auth = Auth();
    auth.OnStateChanged.AddListener(this, [this] { AuthStateChanged(_auth); });
    auth.OnIdTokenChanged.AddListener(this, [this] { IdTokenChanged(_auth); });
    AutoLogin();
}

// Reports ready on both paths: at once without a usable saved sign-in, otherwise when the attempt
// has ended, even if it failed.
void FirebaseAuthenticationManager::AutoLogin() {
    if (!UserData.ReadyToLogin()) {
        Singleton::Initialize();
        return;
    }
    engine::Ref<FirebaseAuthenticationManager> self(this);
    UserData.Login([self](const SignInTask* task) {
        auto* manager = self.Get();
        if (!manager) return;
        // Only a refusal forgets the saved sign-in. After a network failure it stays and is tried
        // again at the next start.
        if (task && RefusesTheCredentials(*task)) manager->ForgetSavedSignIn(*task);
        manager->Singleton::Initialize();
    });
}

void FirebaseAuthenticationManager::ForgetSavedSignIn(const SignInTask& refused) {
    engine::Debug::LogWarning("[FirebaseAuthenticationManager] The accounts service refused the saved sign-in (" +
                              Utility::GetErrorString(refused) +
                              "); it is forgotten on this device");
    if (auto removed = ::UserData::RemoveUser(); !removed.Ok())
        engine::Debug::LogError("[FirebaseAuthenticationManager] The saved sign-in could not be deleted: " + removed.Message);
    // Cleared in memory too, even when the deletion failed, so this run does not use the refused
    // sign-in again.
    UserData = {};
}

void FirebaseAuthenticationManager::SignInViaEmail(const std::string& email, const std::string& password) {
    LoginWithCredential({email, password});
}

void FirebaseAuthenticationManager::SignInViaEmail(const std::string& email, const std::string& password,
                                                   OnSignInCompleted onSignInCompleted) {
    // Added before the request starts, so the listener is in place however soon the answer comes.
    // It serves one sign-in, as OnLoginCompleted empties the list.
    if (onSignInCompleted) OnLoginCompletedEvent.AddListener(std::move(onSignInCompleted));
    SignInViaEmail(email, password);
}

// Opens the busy panel that OnLoginCompleted closes when the answer arrives.
void FirebaseAuthenticationManager::LoginWithCredential(const EmailCredential& credential) {
    GuiManager::ShowBusyPanel(true);
    // The accounts client has no linking of credentials: with an account
    // signed in, the e-mail sign-in signs in again (the same account gives a
    // repeated notification, another account a switch).
    HandleSignInResult(Auth().SignInWithPassword(credential.Email, credential.Password));
}

// Runs for success and failure alike: the listeners get the finished task and must check its
// outcome themselves.
void FirebaseAuthenticationManager::HandleSignInResult(SignInTask authTask) {
    engine::Ref<FirebaseAuthenticationManager> self(this);
    authTask.ContinueWith([self](SignInTask task) {
        auto* manager = self.Get();
        if (!manager) return;
        FirebaseManager::LogTaskCompletion(task, "Sign-in");
        // During a loading pass (the start-up's sign-in) the end of the pass
        // shows the sign-in screen with its own fade. Shown here, beneath the
        // loading screen, its fade would be cut short by the loading screen's
        // and leave the dark cover over it for good.
        if (!task.IsCompletedSuccessfully() && !LoadingManager::IsLoading()) ShowSignInScreen();
        manager->OnLoginCompleted(task);
    });
}

// The common end of sign-in and registration; both opened the busy panel before sending their
// request.
void FirebaseAuthenticationManager::OnLoginCompleted(const SignInTask& task) {
    GuiManager::ShowBusyPanel(false);
    // Emptied before the listeners run: one added by a listener waits for the next sign-in.
    auto listeners = OnLoginCompletedEvent;
    OnLoginCompletedEvent.RemoveAllListeners();
    listeners.Invoke(task);
}

void FirebaseAuthenticationManager::CreateNewUser(const std::string& email, const std::string& password, const std::string& userName,
                                                  const std::string& phoneNumber, const std::string& profilePictureUrl,
                                                  Dunmarel::GenderEnum gender, OnSignInCompleted onCreateNewUserFinished) {
    GuiManager::ShowBusyPanel(true);
    engine::Ref<FirebaseAuthenticationManager> self(this);
    // The values are captured by copy because the answer can come after the caller's strings are
    // gone.
    Auth().SignUp(email, password).ContinueWith([self, email, password, userName, phoneNumber, profilePictureUrl, gender,
                                                 onCreateNewUserFinished = std::move(onCreateNewUserFinished)](SignInTask task) {
        if (auto* manager = self.Get())
            manager->HandleCreateNewUserResult(task, email, password, userName, phoneNumber, profilePictureUrl, gender,
                                               onCreateNewUserFinished);
    });
}

// Ends the sign-in first, then saves the credentials, then creates the profile. On success the
// caller hears back only from the profile's own callback; on failure it is told right away.
void FirebaseAuthenticationManager::HandleCreateNewUserResult(SignInTask task, std::string email, std::string password,
                                                              std::string userName, std::string phoneNumber,
                                                              std::string profilePictureUrl, Dunmarel::GenderEnum gender,
                                                              OnSignInCompleted onCreateNewUserFinished) {
    FirebaseManager::LogTaskCompletion(task, "Sign-in");
    OnLoginCompleted(task);
    if (!task.IsCompletedSuccessfully()) {
        // Nothing was made: the registration screen stays and shows why.
        if (onCreateNewUserFinished) onCreateNewUserFinished(task);
        return;
    }
    auto saved = UserData.SetEmail(email);
    // The password is saved only if the e-mail address was. A failure here is logged but does not
    // stop the registration, since the account already exists.
    if (saved.Ok()) saved = UserData.SetPassword(password);
    if (!saved.Ok())
        engine::Debug::LogError("[FirebaseAuthenticationManager] The sign-in could not be saved on this device: " + saved.Message);
    // The callback's flag is ignored: the caller gets the sign-up task, so a successful account
    // counts as success whatever the profile reports.
    ProfileData = std::make_shared<::ProfileData>(std::move(email), userName, phoneNumber, "", profilePictureUrl, gender,
                                                  [task, onCreateNewUserFinished = std::move(onCreateNewUserFinished)](bool) {
                                                      if (onCreateNewUserFinished) onCreateNewUserFinished(task);
                                                  });
}

void FirebaseAuthenticationManager::RequestForgotPassword(const std::string& email, OnRequestCompleted onSendPasswordResetEmailFinished) {
    StartRoutine(RequestForgotPasswordRoutine(email, std::move(onSendPasswordResetEmailFinished)));
}

// Takes its arguments by value: the routine is suspended while the request runs, and references to
// the caller's strings could dangle by then.
engine::Routine FirebaseAuthenticationManager::RequestForgotPasswordRoutine(std::string email, OnRequestCompleted onFinished) {
    GuiManager::ShowBusyPanel(true);
    auto request = Auth().SendPasswordResetEmail(email);
    auto finished = co_await request;
    GuiManager::ShowBusyPanel(false);
    if (onFinished) onFinished(finished);
}

// Sends the reset mail to the signed-in user's own address, without a busy panel. With nobody
// signed in it returns and the callback is never called.
void FirebaseAuthenticationManager::ResetPassword(OnRequestCompleted onResetPasswordCompleted) {
    if (!User) return;
    StartRoutine(ResetPasswordRoutine(User->Email, std::move(onResetPasswordCompleted)));
}

engine::Routine FirebaseAuthenticationManager::ResetPasswordRoutine(std::string email, OnRequestCompleted onFinished) {
    auto request = Auth().SendPasswordResetEmail(email);
    auto finished = co_await request;
    if (onFinished) onFinished(finished);
}

void FirebaseAuthenticationManager::SendVerifyEmail() {
    if (!User) return;
    engine::Ref<FirebaseAuthenticationManager> self(this);
    Auth().SendEmailVerification().ContinueWith([self](engine::Task<> sent) {
        auto* manager = self.Get();
        if (!manager) return;
        if (sent.IsCompletedSuccessfully()) manager->DebugLog("Verification e-mail sent");
        else manager->DebugLog("The verification e-mail was not sent: " + (sent.IsCanceled() ? std::string("Cancelled") : Utility::GetErrorString(sent)));
    });
}

void FirebaseAuthenticationManager::ReloadUser(std::function<void()> onReloaded) {
    if (!User) return;
    engine::Ref<FirebaseAuthenticationManager> self(this);
    Auth().Reload().ContinueWith([self, onReloaded = std::move(onReloaded)](engine::Task<firebase::auth::User> reloaded) {
        auto* manager = self.Get();
        if (!manager) return;
        // Only the account that is still signed in is updated.
        if (reloaded.IsCompletedSuccessfully() && manager->User && manager->User->UserId == reloaded.Result().Uid) {
            const auto& account = reloaded.Result();
            manager->User = std::make_shared<const SignedInUser>(SignedInUser{account.Uid, account.Email, account.EmailVerified});
            manager->UserByAuth[kDefaultAppName] = manager->User;
        } else if (reloaded.IsFaulted()) {
            manager->DebugLog("The account could not be read again: " + Utility::GetErrorString(reloaded));
        }
        if (onReloaded) onReloaded();
    });
}

// Only asks the client to sign out. The cleaning up follows in LogoutEnumerator, once
// AuthStateChanged finds the account gone.
void FirebaseAuthenticationManager::Logout() { Auth().SignOut(); }

void FirebaseAuthenticationManager::SignInViaFacebook(engine::Text* errorValueText) {
    auto* social = SocialMediaManager::Instance();
    if (!social) return;
    engine::Ref<FirebaseAuthenticationManager> self(this);
    engine::Ref<engine::Text> label(errorValueText);
    social->SignInViaFacebook([self, label](const FacebookLoginResult& result) {
        auto* manager = self.Get();
        auto* social = SocialMediaManager::Instance();
        if (!manager || !social) return;
        if (result.Cancelled) {
            manager->DebugLog("Cancelled by User");
            return;
        }
        if (!result.Error.empty()) {
            if (auto* text = label.Get()) text->SetText(result.Error);
            return;
        }
        if (!social->IsFacebookLoggedIn()) return;
        const std::string token = result.AccessToken;
        social->FacebookAuthentication(label.Get(), [self, label, token](const SocialProfile& profile) {
            if (auto* m = self.Get()) m->FacebookLoginCredential(token, profile, label.Get());
        });
    });
}

void FirebaseAuthenticationManager::SignInViaTwitter(engine::Text* errorValueText) {
    auto* social = SocialMediaManager::Instance();
    if (!social) return;
    engine::Ref<FirebaseAuthenticationManager> self(this);
    engine::Ref<engine::Text> label(errorValueText);
    social->SignInViaTwitter(
        [self, label](const TwitterSession& session) {
            auto* social = SocialMediaManager::Instance();
            if (!social) return;
            social->RequestTwitterEmail(
                session,
                [self, label, session](const std::string& email) {
                    auto* manager = self.Get();
                    if (!manager) return;
                    if (email.empty()) {
                        manager->DebugLog(SocialMediaManager::kNoEmailRefusal);
                        if (auto* text = label.Get()) text->SetText(SocialMediaManager::kNoEmailRefusal);
                        return;
                    }
                    // The second provider gives no gender; the customer can set it on the profile screen.
                    SocialProfile profile{email, session.UserName, "", Dunmarel::GenderEnum::Male};
                    manager->TwitterLoginCredential(session.AuthToken, profile, label.Get());
                },
                [self](const std::string& error) {
                    if (auto* manager = self.Get()) manager->DebugLog("Twitter Api Error: " + error);
                });
        },
        [self](const std::string& error) {
            if (auto* manager = self.Get()) manager->DebugLog("Error: " + error);
        });
}

void FirebaseAuthenticationManager::FacebookLoginCredential(const std::string& tokenString, const SocialProfile& profile,
                                                            engine::Text* errorValueText) {
    LoginWithCredential(ProviderCredential{"facebook.com", tokenString, ""}, profile, errorValueText);
}

void FirebaseAuthenticationManager::TwitterLoginCredential(const TwitterToken& token, const SocialProfile& profile,
                                                           engine::Text* errorValueText) {
    LoginWithCredential(ProviderCredential{"twitter.com", token.AuthToken, token.AuthSecret}, profile, errorValueText);
}

void FirebaseAuthenticationManager::LoginWithCredential(const ProviderCredential& credential, const SocialProfile& profile,
                                                        engine::Text* errorValueText) {
    GuiManager::ShowBusyPanel(true);
    engine::Ref<FirebaseAuthenticationManager> self(this);
    engine::Ref<engine::Text> label(errorValueText);
    Auth()
        .SignInWithIdp(credential.ProviderId, credential.AccessToken, credential.TokenSecret)
        .ContinueWith([self, label, profile](SignInTask task) {
            auto* manager = self.Get();
            if (!manager) return;
            FirebaseManager::LogTaskCompletion(task, "Sign-in");
            if (!task.IsCompletedSuccessfully()) {
                const std::string error = Utility::GetErrorString(task);
                manager->DebugLog(error);
                if (auto* text = label.Get()) text->SetText(error);
                if (!LoadingManager::IsLoading()) ShowSignInScreen();
                manager->OnLoginCompleted(task);
                return;
            }
            manager->OnLoginCompleted(task);
            if (task.Result().IsNewUser) manager->SetUpNewSocialAccount(task, profile);
        });
}

void FirebaseAuthenticationManager::SetUpNewSocialAccount(const SignInTask& task, const SocialProfile& profile) {
    const std::string password = Utility::GenerateRandomPW(16);
    engine::Ref<FirebaseAuthenticationManager> self(this);
    Auth().UpdatePassword(password).ContinueWith([self, task, profile, password](SignInTask updated) {
        auto* manager = self.Get();
        if (!manager) return;
        if (updated.IsCompletedSuccessfully()) {
            auto saved = manager->UserData.SetEmail(profile.Email);
            if (saved.Ok()) saved = manager->UserData.SetPassword(password);
            if (!saved.Ok())
                engine::Debug::LogError("[FirebaseAuthenticationManager] The sign-in could not be saved on this device: " +
                                        saved.Message);
        } else {
            engine::Debug::LogError("[FirebaseAuthenticationManager] The new account has no saved sign-in on this device: " +
                                    Utility::GetErrorString(updated));
        }
        manager->ProfileData = std::make_shared<::ProfileData>(profile.Email, profile.UserName, "", "", profile.ProfilePictureUrl,
                                                               profile.Gender, [](bool) {});
    });
}

// Compares the client's account with the one last recorded and acts only on a difference. A switch
// from one account straight to another runs the sign-in part without LogoutEnumerator.
void FirebaseAuthenticationManager::AuthStateChanged(const firebase::auth::AuthClient* sender) {
    if (!sender) return;
    std::shared_ptr<const SignedInUser> previous;
    if (auto it = UserByAuth.find(kDefaultAppName); it != UserByAuth.end()) previous = it->second;
    if (sender != _auth) return;
    const firebase::auth::User* account = sender->CurrentUser();
    // Repeated notifications for the same account end here, so the profile is not loaded again.
    if (SameAccount(account, previous)) return;
    const bool signedIn = account != nullptr;
    if (!signedIn && previous) StartRoutine(LogoutEnumerator());
    std::shared_ptr<const SignedInUser> current;
    if (account) current = std::make_shared<const SignedInUser>(SignedInUser{account->Uid, account->Email, account->EmailVerified});
    // Recorded before any listener runs, so a notification raised by one of them is compared with
    // the new account. A sign-out records null.
    UserByAuth[kDefaultAppName] = current;
    if (!signedIn) return;
    DebugLog("Signed in " + current->UserId);
    // Set before OnSignedIn so that its listeners already find the new user.
    User = current;
    OnSignedIn.Invoke();
    engine::Ref<FirebaseAuthenticationManager> self(this);
    // Raised before the load starts: the queued job reads it to learn whether it must wait for the
    // profile.
    _profileLoadPending = true;
    // A sign-in during the start-up: the loading pass also loads the
    // customer's data, once the profile is there; the profile is read while
    // the jobs before run.
    if (LoadingManager::IsLoading()) QueueUserDataAfterProfile();
    ::ProfileData::Load([self] {
        if (auto* manager = self.Get()) manager->OnProfileLoaded();
    });
}

// Queues one job that loads the customer's data no earlier than the profile. The flag tells
// OnProfileLoaded that this job exists, so it does not queue a second one.
void FirebaseAuthenticationManager::QueueUserDataAfterProfile() {
    _userDataJobQueued = true;
    engine::Ref<FirebaseAuthenticationManager> self(this);
    LoadingManager::AddLoading(
        "Load User Data",
        [self] {
            auto* manager = self.Get();
            if (!manager) return;
            auto load = [self] {
                if (auto* database = FirebaseDatabaseManager::Instance()) database->LoadUserData(nullptr);
                if (auto* m = self.Get()) {
                    // Copied and emptied before the call, so a listener added meanwhile is kept
                    // for the next job instead of being cleared with these.
                    auto done = m->_onUserDataJobDone;
                    m->_onUserDataJobDone.RemoveAllListeners();
                    done.Invoke();
                }
            };
            // If the job's turn comes before the profile, the load is left for OnProfileLoaded to
            // run; otherwise it runs now.
            if (manager->_profileLoadPending) manager->_onProfileLoadFinished.AddListener(load);
            else load();
        },
        _onUserDataJobDone);
}

// Three cases: a job queued at sign-in does the loading itself; a loading pass that began since
// then gets a new job; outside a pass the panels are closed, the data is loaded and the home
// screen follows.
void FirebaseAuthenticationManager::OnProfileLoaded() {
    // Lowered first, so a job whose turn comes from here on loads at once and does not wait for an
    // event that has already passed.
    _profileLoadPending = false;
    if (_userDataJobQueued) {
        _userDataJobQueued = false;
    } else if (LoadingManager::IsLoading()) {
        LoadingManager::AddLoading("Load User Data", [] {
            if (auto* database = FirebaseDatabaseManager::Instance()) database->LoadUserData(nullptr);
        });
    } else if (auto* gui = GuiManager::Instance()) {
        gui->DeactivateAllPanel([] {
            // Looked up when the panels have closed, not before; without a database manager the
            // home screen is not shown from here.
            auto* database = FirebaseDatabaseManager::Instance();
            if (!database) return;
            database->LoadUserData([] { StartScreens().ShowHomeScreen(); });
        });
    }
    EnsureDeviceTokenSaved();
    if (!_onProfileLoadFinished.Empty()) {
        // Runs a waiting job last. The list is emptied before the call, so each load runs once.
        auto listeners = _onProfileLoadFinished;
        _onProfileLoadFinished.RemoveAllListeners();
        listeners.Invoke();
    }
}

void FirebaseAuthenticationManager::EnsureDeviceTokenSaved() {
    const std::string token = push_token::CurrentRegistrationToken();
    if (!token.empty()) {
        // Saves only when the token differs from the one in the profile, which spares a write at
        // most sign-ins on the same device.
        if (ProfileData && token != ProfileData->MessengerRegistrationToken) SaveProfileWithDeviceToken();
        return;
    }
    // No token yet: the profile is saved when one arrives (one more listener per sign-in).
    if (!FirebaseMessagingManager::InstanceReady()) return;
    if (auto* messaging = FirebaseMessagingManager::Instance()) {
        engine::Ref<FirebaseAuthenticationManager> self(this);
        push_token::AddTokenListener(*messaging, [self] {
            if (auto* manager = self.Get()) manager->SaveProfileWithDeviceToken();
        });
    }
}

void FirebaseAuthenticationManager::SaveProfileWithDeviceToken() {
    if (ProfileData) ProfileData->Save(nullptr, true);
}

void FirebaseAuthenticationManager::IdTokenChanged(const firebase::auth::AuthClient* sender) {
    // Ignores notifications from another client and those that come with nobody signed in.
    if (!sender || sender != _auth || !sender->CurrentUser()) return;
    engine::Ref<FirebaseAuthenticationManager> self(this);
    _auth->GetIdToken(false).ContinueWith([self](engine::Task<std::string> token) {
        auto* manager = self.Get();
        if (manager && token.IsCompletedSuccessfully()) manager->DebugLog("The ID token has changed");
    });
}

engine::Task<std::string> FirebaseAuthenticationManager::GetIdToken() { return Auth().GetIdToken(false); }

engine::Routine FirebaseAuthenticationManager::LogoutEnumerator() {
    User = nullptr;
    OnSignedOut.Invoke();
    if (auto removed = ::UserData::RemoveUser(); !removed.Ok())
        engine::Debug::LogError("[FirebaseAuthenticationManager] The saved sign-in could not be deleted: " + removed.Message);
    UserData = {};
    // Nothing is waited for here, so no busy overlay: the fade alone leads to
    // the sign-in screen.
    if (auto* gui = GuiManager::Instance()) gui->DeactivateAllPanel(ShowSignInScreen);
    co_return;
}
