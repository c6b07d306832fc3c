#pragma once
// The two social sign-in providers' settings, read from the project
// configuration (the keys `dunmarel-backend client-config` prints):
// facebookAppId, facebookAuthorizeUrl, facebookTokenUrl, facebookGraphUrl,
// twitterClientId, twitterAuthorizeUrl, twitterTokenUrl, twitterApiUrl.

#include <string>

#include "engine/json/Record.h"
#include "platform/oauth/DesktopSignIn.h"

struct SocialSettings {
    platform::oauth::OAuthClient Facebook;
    std::string FacebookGraphUrl; // the graph host: profile query and pictures
    platform::oauth::OAuthClient Twitter;
    std::string TwitterApiUrl;

    static SocialSettings FromJson(const engine::json::Json& section);
    // Both the authorization page and the token endpoint are set.
    static bool IsUsable(const platform::oauth::OAuthClient& client);
};
