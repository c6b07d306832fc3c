/*
 * Runs the browser sign-in for two providers and turns their replies into logins, sessions and
 * profiles. Both sign-ins pass through StartFlow, which holds the one open flow, while PollFlow
 * drives it frame by frame until its outcome reaches the callback. The Facebook login leaves its
 * token in _facebookAccessToken, which FacebookAuthentication then sends, so that login has to
 * succeed first; the Twitter token travels inside the session given to the caller. Callbacks that
 * need the manager later reach it through an engine::Ref, since it can be gone by then.
 */
#include "app/Managers/SocialMediaManager.h"

#include "app/Managers/GuiManager.h"
#include "app/Utilities/Utility.h"
#include "engine/core/Scene.h"
#include "engine/widgets/Text.h"
#include "platform/http/HttpClient.h"
#include "platform/oauth/DesktopSignIn.h"

using Dunmarel::GenderEnum;
using Dunmarel::Assets::Scripts::Managers::GuiManager;
using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

// A missing key and a value of another type both read as "": an id sent as the number 42 counts as
// no id.
std::string Text(const engine::json::Json& reply, const char* key) {
    auto it = reply.find(key);
    return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A reply of the provider's API: the JSON object, or why there is none.
std::optional<engine::json::Json> ReadReply(const platform::HttpResponse& response, std::string& error) {
    if (response.NetworkFailed()) {
        error = response.Error;
        return std::nullopt;
    }
    // With the last argument false, malformed text gives a discarded value instead of an
    // exception. That value is no object, so the next check turns it into an error.
    auto body = engine::json::Json::parse(response.Body, nullptr, false);
    if (!response.IsSuccess() || !body.is_object()) {
        // Status 404 with the body "gone" gives "HTTP 404: gone". A successful reply whose body is
        // no JSON object ends here as well, as in "HTTP 200: []".
        error = "HTTP " + std::to_string(response.Status) + (response.Body.empty() ? "" : ": " + response.Body);
        return std::nullopt;
    }
    return body;
}

platform::HttpRequest WithBearer(platform::HttpRequest request, const std::string& token) {
    request.Headers.emplace_back("Authorization", "Bearer " + token);
    return request;
}

// Without a web client onDone still runs, but before Get returns; otherwise the client calls it
// with the reply. Callers must not rely on code after Get running first.
void Get(platform::HttpRequest request, std::function<void(const platform::HttpResponse&)> onDone) {
    auto* http = platform::HttpClient::Current();
    if (!http) {
        platform::HttpResponse none;
        none.Error = "no web client runs";
        onDone(none);
        return;
    }
    http->Start(std::move(request), std::move(onDone));
}

} // namespace

SocialMediaManager::~SocialMediaManager() = default;

void SocialMediaManager::Initialize() {
    // Neither client keeps a login from an earlier run: each sign-in asks the provider again.
    DebugLog(std::string("Is LoggedIn: ") + (IsFacebookLoggedIn() ? "True" : "False"));
    Singleton::Initialize();
}

void SocialMediaManager::OnHideApp(bool shown) { engine::Time::SetTimeScale(shown ? 1.0 : 0.0); }

std::string SocialMediaManager::OpenSignInAddress() const {
    return _flow && _flow->IsOpen() ? _flow->AuthorizationAddress() : std::string();
}

void SocialMediaManager::StartFlow(const platform::oauth::OAuthClient& client,
                                   std::function<void(bool, const std::string&, const std::string&)> onDone) {
    // A new sign-in replaces one whose page was left open.
    if (_flow && _flow->IsOpen()) _flow->Abandon();
    // Checked before OnHideApp(false), so a refused sign-in does not stop the clock. The caller
    // sees it as a failure: not cancelled, with an error text and no token.
    if (!SocialSettings::IsUsable(client)) {
        onDone(false, "This sign-in is not configured", "");
        return;
    }
    engine::Ref<SocialMediaManager> self(this);
    OnHideApp(false);
    _flow = platform::oauth::DesktopSignIn::Start(client, [self, onDone = std::move(onDone)](const platform::oauth::SignInOutcome& outcome) {
        // The clock runs again before onDone is called, so whatever the callback starts does so in
        // running time.
        if (auto* manager = self.Get()) manager->OnHideApp(true);
        using Kind = platform::oauth::SignInOutcome::Kind;
        // Three outcomes become two values: cancelled gives true and no error, failed gives false
        // and the error text, and success gives false with an empty error.
        onDone(outcome.Outcome == Kind::Cancelled, outcome.Outcome == Kind::Failed ? outcome.Error : std::string(),
               outcome.AccessToken);
    });
    // One routine serves successive flows. If it still runs for a replaced flow, its loop reads
    // _flow anew each frame and goes on with the new one; a second routine would poll the same
    // flow twice a frame.
    if (!_pollingFlow) StartRoutine(PollFlow());
}

engine::Routine SocialMediaManager::PollFlow() {
    _pollingFlow = true;
    while (_flow && _flow->IsOpen()) {
        _flow->Poll();
        // Waits by frame and not by time: the time scale is 0 while the page is open, so a wait in
        // scaled time would not end.
        co_await engine::NextFrame();
    }
    _pollingFlow = false;
}

void SocialMediaManager::SignInViaFacebook(std::function<void(const FacebookLoginResult&)> onLoginFinished) {
    engine::Ref<SocialMediaManager> self(this);
    StartFlow(Settings.Facebook, [self, onLoginFinished = std::move(onLoginFinished)](bool cancelled, const std::string& error,
                                                                                      const std::string& accessToken) {
        FacebookLoginResult result{cancelled, error, accessToken};
        // Stored before onLoginFinished runs, so that callback can go straight on to
        // FacebookAuthentication. A cancelled or failed attempt leaves the token of an earlier
        // login in place.
        if (auto* manager = self.Get(); manager && !cancelled && error.empty()) manager->_facebookAccessToken = accessToken;
        if (onLoginFinished) onLoginFinished(result);
    });
}

void SocialMediaManager::SignInViaTwitter(std::function<void(const TwitterSession&)> successCallback,
                                          std::function<void(const std::string& error)> failureCallback) {
    engine::Ref<SocialMediaManager> self(this);
    StartFlow(Settings.Twitter, [self, successCallback = std::move(successCallback), failureCallback = std::move(failureCallback)](
                                    bool cancelled, const std::string& error, const std::string& accessToken) {
        auto* manager = self.Get();
        // The manager is needed below for its API address, so its absence also ends in
        // failureCallback; the error text is then empty unless the sign-in itself failed.
        if (cancelled || !error.empty() || !manager) {
            if (failureCallback) failureCallback(cancelled ? "Cancelled by User" : error);
            return;
        }
        // The sign-in yields only a token, so the user name takes this second request. The session
        // is handed over once that reply has been read.
        Get(WithBearer(platform::HttpRequest::Get(manager->Settings.TwitterApiUrl + "/2/users/me"), accessToken),
            [successCallback, failureCallback, accessToken](const platform::HttpResponse& response) {
                std::string why;
                auto reply = ReadReply(response, why);
                const engine::json::Json data = reply && reply->contains("data") ? (*reply)["data"] : engine::json::Json();
                if (!reply || !data.is_object()) {
                    // The reason is empty when the reply itself was readable but held no "data"
                    // object; the message then ends in "no data".
                    if (failureCallback) failureCallback("the account could not be read: " + (why.empty() ? "no data" : why));
                    return;
                }
                TwitterSession session;
                session.UserName = Text(data, "username");
                // For "username" "ann" and "name" "Ann B" the session gets "ann"; the second is
                // used only when the first is missing or empty. With neither, the session still
                // succeeds with an empty name.
                if (session.UserName.empty()) session.UserName = Text(data, "name");
                session.AuthToken.AuthToken = accessToken;
                if (successCallback) successCallback(session);
            });
    });
}

void SocialMediaManager::RequestTwitterEmail(const TwitterSession& session, std::function<void(const std::string& email)> onEmail,
                                             std::function<void(const std::string& error)> onFailure) {
    Get(WithBearer(platform::HttpRequest::Get(Settings.TwitterApiUrl + "/1.1/account/verify_credentials.json?include_email=true"),
                   session.AuthToken.AuthToken),
        [onEmail = std::move(onEmail), onFailure = std::move(onFailure)](const platform::HttpResponse& response) {
            std::string why;
            auto reply = ReadReply(response, why);
            if (!reply) {
                if (onFailure) onFailure(why);
                return;
            }
            if (onEmail) onEmail(Text(*reply, "email"));
        });
}

void SocialMediaManager::FacebookAuthentication(engine::Text* errorValueText,
                                                std::function<void(const SocialProfile&)> onFacebookAuthenticationCompleted) {
    engine::Ref<SocialMediaManager> self(this);
    // The screen with this label can close before the reply comes. The Ref then gives null, and
    // OnFacebookApiResult leaves the text out.
    engine::Ref<engine::Text> label(errorValueText);
    // This class lowers the panel again only when the profile is refused. When
    // onFacebookAuthenticationCompleted gets its profile the panel is still up, and lowering it is
    // left to the receiver.
    GuiManager::ShowBusyPanel(true);
    Get(WithBearer(platform::HttpRequest::Get(Settings.FacebookGraphUrl + "/me?fields=email,name,picture,gender"), _facebookAccessToken),
        [self, label, onDone = std::move(onFacebookAuthenticationCompleted)](const platform::HttpResponse& response) {
            auto* manager = self.Get();
            if (!manager) return;
            // The reply is read without looking at its error field: what it lacks decides.
            std::string ignored;
            auto reply = ReadReply(response, ignored);
            // A failed request is passed on as an empty object, so it ends in the same refusal as
            // a profile without e-mail.
            manager->OnFacebookApiResult(reply ? *reply : engine::json::Json::object(), label.Get(), onDone);
        });
}

FacebookProfileReading SocialMediaManager::ReadFacebookProfile(const engine::json::Json& reply) {
    FacebookProfileReading reading;
    if (!reply.is_object()) {
        reading.Refusal = kNoEmailRefusal;
        return reading;
    }
    // Read before the e-mail check, so a refused reading still carries the id if the reply had
    // one.
    reading.Id = Text(reply, "id");
    SocialProfile profile;
    profile.Email = Text(reply, "email");
    if (profile.Email.empty()) {
        reading.Refusal = kNoEmailRefusal;
        return reading;
    }
    profile.UserName = Text(reply, "name");
    // An address of the form ann@host gives "ann". Without an '@', find returns npos and substr
    // keeps the whole text.
    if (profile.UserName.empty()) profile.UserName = profile.Email.substr(0, profile.Email.find('@'));
    try {
        profile.Gender = Utility::ParseEnum<GenderEnum>(Text(reply, "gender"));
    } catch (const std::exception&) {
        // A gender that ParseEnum rejects with an exception costs only this field, not the
        // account.
        profile.Gender = GenderEnum::None;
    }
    reading.Profile = profile;
    return reading;
}

void SocialMediaManager::OnFacebookApiResult(const engine::json::Json& graphResult, engine::Text* errorValueText,
                                             std::function<void(const SocialProfile&)> onFacebookAuthenticationCompleted) {
    FacebookProfileReading reading = ReadFacebookProfile(graphResult);
    if (!reading.Profile) {
        engine::Debug::LogWarning("[SocialMediaManager] " + reading.Refusal);
        if (errorValueText) errorValueText->SetText(reading.Refusal);
        GuiManager::ShowBusyPanel(false);
        return;
    }
    if (reading.Id.empty()) {
        // No id, no picture: the account is made without one.
        if (onFacebookAuthenticationCompleted) onFacebookAuthenticationCompleted(*reading.Profile);
        return;
    }
    // The routine can outlast this call and its local reading, so the lambda owns a copy of the
    // profile; mutable lets it fill in the picture address.
    SocialProfile profile = *reading.Profile;
    StartRoutine(GetFacebookProfilePicture(reading.Id, [profile, onDone = std::move(onFacebookAuthenticationCompleted)](
                                                           const std::string& address) mutable {
        profile.ProfilePictureUrl = address;
        if (onDone) onDone(profile);
    }));
}

std::string SocialMediaManager::ProfilePictureAddress(const std::string& id) const {
    return Settings.FacebookGraphUrl + "/" + id + "/picture?type=large";
}

// The parameters are taken by value because the routine is suspended during the request, when
// references to the caller's arguments could already be dangling.
engine::Routine SocialMediaManager::GetFacebookProfilePicture(std::string id,
                                                              std::function<void(const std::string&)> onProfilePictureRetrieved) {
    const std::string address = ProfilePictureAddress(id);
    auto* http = platform::HttpClient::Current();
    // The reply is not looked at, and without a web client the wait is simply left out; the
    // callback gets the same address either way.
    if (http) co_await http->Send(platform::HttpRequest::Get(address));
    if (onProfilePictureRetrieved) onProfilePictureRetrieved(address);
}
