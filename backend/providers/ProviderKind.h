#pragma once
// The two identity providers the backend stands in for, and where each one
// answers below the backend's address. Both speak OAuth 2.0 with PKCE to a
// desktop client (an authorization page, a token endpoint); they differ in
// how the client reads who signed in:
//   facebook  profile query GET <graph>/me?fields=email,name,picture,gender,
//             picture GET <graph>/<id>/picture?type=large
//   twitter   GET <api>/2/users/me (id, name, user name), and the e-mail
//             request GET <api>/1.1/account/verify_credentials.json?include_email=true

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace backend::providers {

struct ProviderKind {
    std::string name;        // "facebook", "twitter": the rows' provider and the path prefix
    std::string providerId;  // as the accounts service names it: "facebook.com"
    std::string title;       // shown on the sign-in page
    std::string authorizePath;
    std::string tokenPath;
    std::string apiPath;     // the graph host or API root
    std::string clientId;    // the one application the provider knows (settings)
};

// Both providers with their client ids from the backend settings
// ("facebookAppId", "twitterClientId"; local defaults when absent).
std::vector<ProviderKind> ProviderKinds(const nlohmann::json& settings);

// The provider of that name ("facebook") or of that provider id ("facebook.com"); null when none.
const ProviderKind* FindProvider(const std::vector<ProviderKind>& kinds, const std::string& nameOrProviderId);

// The client settings of both providers for a backend at baseUrl, as
// `client-config` prints them: ids, the authorization and token addresses
// and the API roots.
void AddProviderClientSettings(nlohmann::ordered_json& config, const std::string& baseUrl, const nlohmann::json& settings);

} // namespace backend::providers
