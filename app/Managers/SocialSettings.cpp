/*
 * Builds the settings from a JSON section and tells whether a provider's client is complete enough
 * to start a sign-in. Reading reports no error: a missing or non-string entry becomes an empty
 * string, and for the three client fields IsUsable then answers false.
 */
#include "app/Managers/SocialSettings.h"

namespace {

std::string Text(const engine::json::Json& section, const char* key) {
    auto it = section.find(key);
    return it != section.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

SocialSettings SocialSettings::FromJson(const engine::json::Json& section) {
    SocialSettings settings;
    if (!section.is_object()) return settings;
    // The first provider's read permissions, in the order the app asks for them.
    settings.Facebook = {Text(section, "facebookAppId"), Text(section, "facebookAuthorizeUrl"),
                         Text(section, "facebookTokenUrl"), "public_profile email user_friends"};
    settings.FacebookGraphUrl = Text(section, "facebookGraphUrl");
    settings.Twitter = {Text(section, "twitterClientId"), Text(section, "twitterAuthorizeUrl"),
                        Text(section, "twitterTokenUrl"), "users.read tweet.read offline.access"};
    settings.TwitterApiUrl = Text(section, "twitterApiUrl");
    return settings;
}

// The scope, FacebookGraphUrl and TwitterApiUrl are not part of this check, so true says nothing
// about them.
bool SocialSettings::IsUsable(const platform::oauth::OAuthClient& client) {
    return !client.ClientId.empty() && !client.AuthorizeUrl.empty() && !client.TokenUrl.empty();
}
