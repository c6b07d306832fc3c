#pragma once
// The accounts service. It signs a customer in with e-mail and password,
// creates accounts, asks for password-reset e-mails and signs out, and owns
// the three pieces of shared account state:
//   User         the signed-in account (empty while nobody is signed in);
//                set only when the accounts client reports a new account,
//                cleared only by the sign-out sequence.
//   ProfileData  the signed-in customer's profile record (never empty after
//                Initialize).
//   UserData     the saved sign-in of this device.
//
// For the other services:
//   - whether someone is signed in is exactly whether User is set; its
//     UserId keys the customer's data in the database and the file store;
//   - GetIdToken() gives the current ID token (refreshed when close to
//     expiry); the database and file-store clients already send it;
//   - OnSignedIn runs after User was set for a new account (before its
//     profile has loaded), OnSignedOut after User was cleared.
//
// Every sign-in, from the start-up or a screen, ends in the accounts client's
// state-changed notification; its handler (AuthStateChanged) is the one place
// that loads the profile, loads the customer's orders, carts and messages and
// shows the home screen. A sign-out ends there too and runs LogoutEnumerator.
// Everything runs on the main thread.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/Bases/Singleton.h"
#include "app/Records/GenderEnum.h"
#include "app/Records/ProfileData.h"
#include "app/Records/SocialProfile.h"
#include "app/Records/TwitterToken.h"
#include "app/Records/UserData.h"
#include "engine/events/ListenerList.h"
#include "engine/tasks/Task.h"
#include "firebase/auth/AuthClient.h"

namespace engine {
class Text;
}

struct SignedInUser {
    std::string UserId;
    std::string Email;
    bool IsEmailVerified = false;
};

// What an e-mail sign-in is made with.
struct EmailCredential {
    std::string Email;
    std::string Password;
};

// What a social sign-in is made with: a provider's access token.
struct ProviderCredential {
    std::string ProviderId; // "facebook.com", "twitter.com"
    std::string AccessToken;
    std::string TokenSecret; // empty for providers without one
};

class FirebaseAuthenticationManager : public Singleton<FirebaseAuthenticationManager> {
public:
    static constexpr std::string_view FullTypeName = "FirebaseAuthenticationManager";
    // The name under which UserByAuth keeps the account of the default backend app.
    static constexpr const char* kDefaultAppName = "[DEFAULT]";

    using SignInTask = engine::Task<firebase::auth::User>;
    using OnSignInCompleted = std::function<void(const SignInTask&)>;
    using OnRequestCompleted = std::function<void(const engine::Task<>&)>;

    // Callbacks that take the finished sign-in task.
    class LoginCompletedEvent : public engine::ListenerList<SignInTask> {};

    // --- fields, in declaration order ---
    // Invoked, then emptied, each time any sign-in or account-creation task
    // finishes: a listener added for one sign-in hears the next one only.
    LoginCompletedEvent OnLoginCompletedEvent;
    std::shared_ptr<::ProfileData> ProfileData = std::make_shared<::ProfileData>();
    ::UserData UserData;
    std::shared_ptr<const SignedInUser> User;
    // The last account seen per backend app (kDefaultAppName); AuthStateChanged
    // compares the new account with it.
    std::map<std::string, std::shared_ptr<const SignedInUser>> UserByAuth;

    engine::ListenerList<> OnSignedIn;
    engine::ListenerList<> OnSignedOut;

    // A fresh profile, the saved sign-in, the two notifications, then the
    // automatic sign-in; reports ready when that has finished. A successful
    // one has queued "Load User Data" by then, which holds the loading pass
    // until the profile has loaded and then queues the customer's data. A
    // saved sign-in whose address or password the accounts service refused
    // (not a network failure) is deleted, so the next start does not try it.
    void Initialize() override;
    void AutoLogin();

    void SignInViaEmail(const std::string& email, const std::string& password);
    // onSignInCompleted hears the next finished sign-in task.
    void SignInViaEmail(const std::string& email, const std::string& password, OnSignInCompleted onSignInCompleted);
    // Creates the account (which signs it in), saves the sign-in on this
    // device and stores the new profile; onCreateNewUserFinished gets the
    // creation task once the profile save has reported back, or at once when
    // the creation faulted (then nothing is saved).
    void CreateNewUser(const std::string& email, const std::string& password, const std::string& userName,
                       const std::string& phoneNumber, const std::string& profilePictureUrl, Dunmarel::GenderEnum gender,
                       OnSignInCompleted onCreateNewUserFinished);
    // Under the busy overlay; the callback gets the finished task whatever its outcome.
    void RequestForgotPassword(const std::string& email, OnRequestCompleted onSendPasswordResetEmailFinished);
    // To the signed-in account's address, without overlay; nothing at all
    // while nobody is signed in.
    void ResetPassword(OnRequestCompleted onResetPasswordCompleted);
    // A verification e-mail to the signed-in account's address; its outcome
    // is only logged. Nothing while nobody is signed in.
    void SendVerifyEmail();
    // Asks the accounts service for the signed-in account again, so User
    // says whether its address has been verified since; onReloaded runs when
    // the answer is in, whatever it was. Nothing while nobody is signed in.
    void ReloadUser(std::function<void()> onReloaded);
    // The sign-out sequence follows from the state-changed notification.
    void Logout();

    // Social sign-in: the provider's page in the browser, then a sign-in with
    // the provider's credential. The account is found by the provider's user
    // id, so signing in again (another device, after a sign-out) finds the
    // same account; the first sign-in makes it, with the profile the
    // provider gives, a random password and this device's saved sign-in.
    // A cancel writes "Cancelled by User" to the debug log (the second
    // provider's failures "Error: ..."); failures of the first provider and
    // of the sign-in itself, and an account without an e-mail address, are
    // shown in errorValueText.
    void SignInViaFacebook(engine::Text* errorValueText);
    void SignInViaTwitter(engine::Text* errorValueText);
    void FacebookLoginCredential(const std::string& tokenString, const SocialProfile& profile, engine::Text* errorValueText);
    void TwitterLoginCredential(const TwitterToken& token, const SocialProfile& profile, engine::Text* errorValueText);

    void LoginWithCredential(const EmailCredential& credential);
    void LoginWithCredential(const ProviderCredential& credential, const SocialProfile& profile, engine::Text* errorValueText);
    void HandleSignInResult(SignInTask authTask);
    void OnLoginCompleted(const SignInTask& task);

    // The accounts client's notifications (sender: the client that raised it).
    void AuthStateChanged(const firebase::auth::AuthClient* sender);
    void IdTokenChanged(const firebase::auth::AuthClient* sender);

    // The current ID token; faults with NoSignedInUser while nobody is signed in.
    engine::Task<std::string> GetIdToken();

    engine::Routine LogoutEnumerator();

private:
    // The accounts client of this run (taken on first use).
    firebase::auth::AuthClient& Auth();
    void ForgetSavedSignIn(const SignInTask& refused);
    void HandleCreateNewUserResult(SignInTask task, std::string email, std::string password, std::string userName,
                                   std::string phoneNumber, std::string profilePictureUrl, Dunmarel::GenderEnum gender,
                                   OnSignInCompleted onCreateNewUserFinished);
    void OnProfileLoaded();
    // The first social sign-in of an account: a password for the saved
    // sign-in, then the profile the provider gave.
    void SetUpNewSocialAccount(const SignInTask& task, const SocialProfile& profile);
    void QueueUserDataAfterProfile();
    // The profile carries this device's push token (saved when it differs).
    void EnsureDeviceTokenSaved();
    void SaveProfileWithDeviceToken();
    engine::Routine RequestForgotPasswordRoutine(std::string email, OnRequestCompleted onFinished);
    engine::Routine ResetPasswordRoutine(std::string email, OnRequestCompleted onFinished);

    firebase::auth::AuthClient* _auth = nullptr;
    // A profile load started by a sign-in has not come back yet.
    bool _profileLoadPending = false;
    engine::ListenerList<> _onProfileLoadFinished;
    // "Load User Data" is in the loading queue for the current sign-in.
    bool _userDataJobQueued = false;
    engine::ListenerList<> _onUserDataJobDone;
};
