#include "backend/providers/ProviderKind.h"

#include "backend/common/GoogleApi.h"

namespace backend::providers {

std::vector<ProviderKind> ProviderKinds(const nlohmann::json& settings) {
    return {
        {"facebook", "facebook.com", "Facebook", "/facebook/dialog/oauth", "/facebook/oauth/access_token",
         "/facebook/graph", googleapi::TextSetting(settings, "facebookAppId", "local-facebook-app")},
        {"twitter", "twitter.com", "Twitter", "/twitter/i/oauth2/authorize", "/twitter/2/oauth2/token", "/twitter/api",
         googleapi::TextSetting(settings, "twitterClientId", "local-twitter-client")},
    };
}

const ProviderKind* FindProvider(const std::vector<ProviderKind>& kinds, const std::string& nameOrProviderId) {
    for (const auto& kind : kinds)
        if (kind.name == nameOrProviderId || kind.providerId == nameOrProviderId) return &kind;
    return nullptr;
}

void AddProviderClientSettings(nlohmann::ordered_json& config, const std::string& baseUrl, const nlohmann::json& settings) {
    const auto kinds = ProviderKinds(settings);
    const ProviderKind& facebook = kinds[0];
    const ProviderKind& twitter = kinds[1];
    config["facebookAppId"] = facebook.clientId;
    config["facebookAuthorizeUrl"] = baseUrl + facebook.authorizePath;
    config["facebookTokenUrl"] = baseUrl + facebook.tokenPath;
    config["facebookGraphUrl"] = baseUrl + facebook.apiPath;
    config["twitterClientId"] = twitter.clientId;
    config["twitterAuthorizeUrl"] = baseUrl + twitter.authorizePath;
    config["twitterTokenUrl"] = baseUrl + twitter.tokenPath;
    config["twitterApiUrl"] = baseUrl + twitter.apiPath;
}

} // namespace backend::providers
