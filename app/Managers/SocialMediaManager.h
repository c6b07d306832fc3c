#pragma once
// Social sign-in with the two providers (the first reads a profile with e-mail,
// name, gender and picture; the second gives the user name and, on request,
// the e-mail address). Each sign-in runs as a desktop app's: the provider's
// page opens in the browser and the answer comes back to a loopback address
// of this app (platform/oauth); while that page is open the app's clock
// stops (OnHideApp), as it would while a provider's window covers the app.
// The accounts service (FirebaseAuthenticationManager) turns the provider's
// access token into the customer's account.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Bases/Singleton.h"
#include "app/Managers/SocialSettings.h"
#include "app/Records/SocialProfile.h"
#include "app/Records/TwitterToken.h"
#include "engine/json/Record.h"

namespace engine {
class Text;
}
namespace platform::oauth {
class DesktopSignIn;
}

// The first provider's login: cancelled, failed (Error) or logged in (AccessToken).
struct FacebookLoginResult {
    bool Cancelled = false;
    std::string Error;
    std::string AccessToken;
};

// The second provider's logged-in account.
struct TwitterSession {
    std::string UserName;
    TwitterToken AuthToken; // the access token; the secret stays empty (OAuth 2.0 has none)
};

// What a profile reply gives for an account: a profile, or why there is none.
struct FacebookProfileReading {
    std::optional<SocialProfile> Profile; // ProfilePictureUrl still empty
    std::string Id;                       // empty when the reply holds none
    std::string Refusal;                  // why the reply cannot make an account
};

class SocialMediaManager : public Singleton<SocialMediaManager> {
public:
    static constexpr std::string_view FullTypeName = "SocialMediaManager";
    static constexpr const char* kNoEmailRefusal =
        "This account has no e-mail address, which the shop needs. Add one at the provider or register with e-mail.";

    SocialSettings Settings;

    ~SocialMediaManager() override;

    // Writes "Is LoggedIn: " and whether the first provider holds a login, then reports ready.
    void Initialize() override;

    void SignInViaFacebook(std::function<void(const FacebookLoginResult&)> onLoginFinished);
    // The first provider holds a logged-in account (its last login in this run succeeded).
    bool IsFacebookLoggedIn() const { return !_facebookAccessToken.empty(); }
    void SignInViaTwitter(std::function<void(const TwitterSession&)> successCallback,
                          std::function<void(const std::string& error)> failureCallback);
    // The second provider's e-mail request; onEmail gets "" for an account without an address.
    void RequestTwitterEmail(const TwitterSession& session, std::function<void(const std::string& email)> onEmail,
                             std::function<void(const std::string& error)> onFailure);

    // Reads the first provider's profile and its picture address; then
    // onFacebookAuthenticationCompleted gets the profile for the account. A
    // profile that cannot make an account puts the reason into errorValueText.
    void FacebookAuthentication(engine::Text* errorValueText,
                                std::function<void(const SocialProfile&)> onFacebookAuthenticationCompleted);
    void OnFacebookApiResult(const engine::json::Json& graphResult, engine::Text* errorValueText,
                             std::function<void(const SocialProfile&)> onFacebookAuthenticationCompleted);
    // "<graph host>/<id>/picture?type=large", requested once; the address is handed over whatever the answer.
    engine::Routine GetFacebookProfilePicture(std::string id, std::function<void(const std::string&)> onProfilePictureRetrieved);
    std::string ProfilePictureAddress(const std::string& id) const;

    // The provider's page covers the app (false) or no longer does (true).
    void OnHideApp(bool shown);

    // A profile reply as the provider sends it: a missing name is taken from
    // the e-mail address, a missing or unknown gender is None, and a missing
    // e-mail address refuses the account.
    static FacebookProfileReading ReadFacebookProfile(const engine::json::Json& reply);

    // The sign-in page of the flow in progress (for tests); empty when none.
    std::string OpenSignInAddress() const;

private:
    void StartFlow(const platform::oauth::OAuthClient& client, std::function<void(bool cancelled, const std::string& error,
                                                                                  const std::string& accessToken)> onDone);
    engine::Routine PollFlow();

    std::unique_ptr<platform::oauth::DesktopSignIn> _flow;
    bool _pollingFlow = false;
    std::string _facebookAccessToken;
};
