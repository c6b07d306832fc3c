#pragma once
// The two identity providers of the local backend (see ProviderKind.h for
// their addresses). A desktop client signs a person in as RFC 8252 has it:
//   1. it opens <authorize>?response_type=code&client_id&redirect_uri&state
//      &code_challenge&code_challenge_method=S256 in the browser; the page
//      is a form: the provider account to use (its e-mail address or id; a
//      name makes a new account), "Allow" and "Cancel";
//   2. the form's answer redirects the browser to redirect_uri (a loopback
//      address) with code and state, or with error=access_denied;
//   3. the client posts grant_type=authorization_code, code, redirect_uri,
//      client_id and code_verifier to <token> and gets an access token;
//   4. with that token it reads the profile (and, for the second provider,
//      the account's e-mail address).
// A code works once and for ten minutes; redirect_uri and client_id must be
// those of the authorization, and the verifier must match the challenge.
// Errors of the token endpoint are RFC 6749's JSON ({"error": ...}).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/ServiceContext.h"
#include "backend/http/Route.h"
#include "backend/providers/ProviderKind.h"
#include "backend/providers/ProviderStore.h"

namespace backend::providers {

class ProvidersService final : public Service {
public:
    static constexpr std::int64_t kCodeLifetimeMs = 10 * 60 * 1000;
    static constexpr std::int64_t kAccessTokenLifetimeSeconds = 60 * 24 * 3600;

    ProvidersService(const ServiceContext& context, std::function<std::int64_t()> clockMs);

    std::vector<Route> Routes() override;

    // For the accounts service: who an access token of a provider ("facebook.com") speaks for.
    std::optional<FederatedProfile> Lookup(const std::string& providerId, const std::string& accessToken);

private:
    HttpResponse Authorize(const ProviderKind& kind, const HttpRequest& request);
    HttpResponse Token(const ProviderKind& kind, const HttpRequest& request);
    HttpResponse GraphMe(const ProviderKind& kind, const HttpRequest& request);
    HttpResponse Picture(const HttpRequest& request);
    HttpResponse UsersMe(const ProviderKind& kind, const HttpRequest& request);
    HttpResponse VerifyCredentials(const ProviderKind& kind, const HttpRequest& request);

    // The account of the request's access token ("access_token" in the query or a Bearer header).
    std::optional<ProviderAccount> Bearer(const ProviderKind& kind, const HttpRequest& request);
    std::string PictureUrl(const ProviderKind& kind, const ProviderAccount& account) const;

    const ServiceContext& _context;
    std::function<std::int64_t()> _clockMs;
    std::vector<ProviderKind> _kinds;
    ProviderStore _store;
};

} // namespace backend::providers
