#include "backend/providers/ProvidersService.h"

#include <sodium.h>

#include <cctype>
#include <regex>
#include <utility>

#include <nlohmann/json.hpp>

#include "backend/common/Encoding.h"
#include "backend/common/Html.h"
#include "backend/providers/AvatarPicture.h"

namespace backend::providers {
namespace {

// The fields the sign-in page carries from the client's address to its answer.
constexpr const char* kCarriedFields[] = {"response_type", "client_id", "redirect_uri", "state",
                                          "code_challenge", "code_challenge_method", "scope"};

using Fields = std::map<std::string, std::string>;

std::string Field(const Fields& fields, const char* name) {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// RFC 8252: a native app receives the answer on a loopback address, any port.
bool IsLoopbackRedirect(const std::string& uri) {
    static const std::regex loopback(R"(^http://(127\.0\.0\.1|\[::1\]|localhost)(:[0-9]{1,5})?(/[^\s#]*)?$)");
    return std::regex_match(uri, loopback);
}

std::string WithQuery(const std::string& uri, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out = uri;
    char separator = uri.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : pairs) {
        out += separator + encoding::PercentEncode(name) + "=" + encoding::PercentEncode(value);
        separator = '&';
    }
    return out;
}

HttpResponse Redirect(const std::string& location) {
    HttpResponse response;
    response.status = 302;
    response.contentType = "text/plain; charset=utf-8";
    response.headers.emplace_back("Location", location);
    response.headers.emplace_back("Cache-Control", "no-store");
    response.body = "Redirecting to " + location + "\n";
    return response;
}

HttpResponse OAuthError(int status, const std::string& error, const std::string& description) {
    return HttpResponse::Json(status, nlohmann::ordered_json{{"error", error}, {"error_description", description}}.dump());
}

std::string S256(const std::string& verifier) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    return encoding::Base64Url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// RFC 7636: 43 to 128 characters of [A-Z a-z 0-9 - . _ ~].
bool IsVerifier(const std::string& verifier) {
    if (verifier.size() < 43 || verifier.size() > 128) return false;
    for (unsigned char c : verifier)
        if (!std::isalnum(c) && c != '-' && c != '.' && c != '_' && c != '~') return false;
    return true;
}

std::string SignInPage(const ProviderKind& kind, const Fields& fields, const std::string& account,
                       const std::string& notice) {
    std::string page = "<p>" + html::Escape(kind.title) + " account for the application " +
                       html::Escape(Field(fields, "client_id")) + ".</p>\n";
    if (!notice.empty()) page += "<p class=\"notice\">" + html::Escape(notice) + "</p>\n";
    page += "<form method=\"post\" action=\"" + html::Escape(kind.authorizePath) + "\">\n";
    for (const char* name : kCarriedFields)
        page += "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" + html::Escape(Field(fields, name)) + "\">\n";
    page += "<label>E-mail address or account id <input type=\"text\" name=\"account\" value=\"" + html::Escape(account) +
            "\" required></label>\n"
            "<label>Name (makes a new account) <input type=\"text\" name=\"name\"></label>\n"
            "<label>Gender <select name=\"gender\"><option value=\"\">-</option><option>male</option>"
            "<option>female</option></select></label>\n"
            "<button type=\"submit\" name=\"decision\" value=\"allow\">Allow</button>\n"
            "<button type=\"submit\" name=\"decision\" value=\"cancel\" formnovalidate>Cancel</button>\n"
            "</form>";
    return page;
}

bool LooksLikeEmail(const std::string& text) {
    const auto at = text.find('@');
    return at != std::string::npos && at > 0 && at + 1 < text.size() && text.find_first_of(" \t\r\n") == std::string::npos;
}

} // namespace

ProvidersService::ProvidersService(const ServiceContext& context, std::function<std::int64_t()> clockMs)
    : _context(context), _clockMs(std::move(clockMs)), _kinds(ProviderKinds(context.settings)), _store(context.dataDir) {}

std::vector<Route> ProvidersService::Routes() {
    std::vector<Route> routes;
    auto add = [&routes](std::vector<std::string> methods, std::string pattern, AnswerHandler handler) {
        routes.push_back({.methods = std::move(methods), .pattern = std::move(pattern), .handler = std::move(handler)});
    };
    for (const ProviderKind& kind : _kinds) {
        const ProviderKind* k = &kind;
        add({"GET", "POST"}, kind.authorizePath, [this, k](const HttpRequest& r) { return Authorize(*k, r); });
        add({"POST"}, kind.tokenPath, [this, k](const HttpRequest& r) { return Token(*k, r); });
        if (kind.name == "facebook") {
            add({"GET"}, kind.apiPath + "/me", [this, k](const HttpRequest& r) { return GraphMe(*k, r); });
            add({"GET"}, kind.apiPath + "/{id}/picture", [this](const HttpRequest& r) { return Picture(r); });
        } else {
            add({"GET"}, kind.apiPath + "/2/users/me", [this, k](const HttpRequest& r) { return UsersMe(*k, r); });
            add({"GET"}, kind.apiPath + "/1.1/account/verify_credentials.json",
                [this, k](const HttpRequest& r) { return VerifyCredentials(*k, r); });
        }
    }
    return routes;
}

HttpResponse ProvidersService::Authorize(const ProviderKind& kind, const HttpRequest& request) {
    Fields fields(request.query.begin(), request.query.end());
    if (request.method == "POST") {
        auto form = encoding::ParseFormBody(request.body);
        if (!form) return html::Page(400, "Something went wrong", "<p>The form could not be read.</p>");
        fields = std::move(*form);
    }
    // A wrong application or answer address is told to the person, never
    // redirected: the address might not be the application's.
    if (Field(fields, "client_id") != kind.clientId)
        return html::Page(400, "Unknown application", "<p>" + html::Escape(kind.title) + " does not know this application.</p>");
    const std::string redirectUri = Field(fields, "redirect_uri");
    if (!IsLoopbackRedirect(redirectUri))
        return html::Page(400, "Wrong answer address",
                          "<p>The application asked for its answer at an address that is not on this device.</p>");
    const std::string state = Field(fields, "state");
    auto answer = [&](std::vector<std::pair<std::string, std::string>> pairs) {
        if (!state.empty()) pairs.emplace_back("state", state);
        return Redirect(WithQuery(redirectUri, pairs));
    };
    if (Field(fields, "response_type") != "code")
        return answer({{"error", "unsupported_response_type"}, {"error_description", "Only the code flow is offered."}});
    if (Field(fields, "code_challenge").empty() || Field(fields, "code_challenge_method") != "S256")
        return answer({{"error", "invalid_request"}, {"error_description", "A code_challenge with the method S256 is required."}});

    const std::string account = Field(fields, "account");
    if (request.method == "GET") return html::Page(200, "Sign in with " + kind.title, SignInPage(kind, fields, account, ""));
    const std::string decision = Field(fields, "decision");
    if (decision == "cancel")
        return answer({{"error", "access_denied"}, {"error_reason", "user_denied"},
                       {"error_description", "Permissions error"}});
    if (decision != "allow") return html::Page(200, "Sign in with " + kind.title, SignInPage(kind, fields, account, ""));

    std::optional<ProviderAccount> found = _store.FindByEmail(kind.name, account);
    if (!found) found = _store.FindById(kind.name, account);
    const std::string name = Field(fields, "name");
    if (!found && !name.empty() && LooksLikeEmail(account))
        found = _store.AddAccount(kind.name, account, name, Field(fields, "gender"), _clockMs());
    if (!found)
        return html::Page(200, "Sign in with " + kind.title,
                          SignInPage(kind, fields, account,
                                     "There is no account " + account + ". Give your name to make one with this e-mail address."));

    const std::string code = encoding::Base64Url(encoding::RandomBytes(32));
    _store.AddGrant(code, {kind.name, found->id, kind.clientId, redirectUri, Field(fields, "code_challenge"),
                           _clockMs() + kCodeLifetimeMs});
    return answer({{"code", code}});
}

HttpResponse ProvidersService::Token(const ProviderKind& kind, const HttpRequest& request) {
    auto form = encoding::ParseFormBody(request.body);
    if (!form) return OAuthError(400, "invalid_request", "The body is not a form.");
    const Fields& fields = *form;
    if (Field(fields, "grant_type") != "authorization_code")
        return OAuthError(400, "unsupported_grant_type", "Only authorization_code is offered.");
    const std::string code = Field(fields, "code");
    if (code.empty()) return OAuthError(400, "invalid_request", "code is missing.");
    if (Field(fields, "client_id") != kind.clientId) return OAuthError(401, "invalid_client", "Unknown client.");
    const std::string verifier = Field(fields, "code_verifier");
    if (!IsVerifier(verifier)) return OAuthError(400, "invalid_request", "code_verifier is missing or malformed.");
    auto grant = _store.TakeGrant(code);
    if (!grant || grant->provider != kind.name || grant->expiresAtMs < _clockMs())
        return OAuthError(400, "invalid_grant", "The code is unknown, used or expired.");
    if (grant->clientId != Field(fields, "client_id") || grant->redirectUri != Field(fields, "redirect_uri"))
        return OAuthError(400, "invalid_grant", "The code was given to another client or answer address.");
    if (S256(verifier) != grant->codeChallenge)
        return OAuthError(400, "invalid_grant", "The code_verifier does not match the code_challenge.");
    const std::string token = encoding::Base64Url(encoding::RandomBytes(32));
    _store.AddAccessToken(token, kind.name, grant->accountId, _clockMs());
    nlohmann::ordered_json reply{{"access_token", token},
                                 {"token_type", "bearer"},
                                 {"expires_in", kAccessTokenLifetimeSeconds}};
    if (kind.name == "twitter") reply["scope"] = "users.read offline.access";
    HttpResponse response = HttpResponse::Json(200, reply.dump());
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

std::optional<ProviderAccount> ProvidersService::Bearer(const ProviderKind& kind, const HttpRequest& request) {
    std::string token;
    if (const std::string* query = request.Query("access_token")) token = *query;
    if (const std::string* header = request.Header("authorization"); header && header->rfind("Bearer ", 0) == 0)
        token = header->substr(7);
    if (token.empty()) return std::nullopt;
    return _store.AccessTokenOwner(kind.name, token);
}

std::string ProvidersService::PictureUrl(const ProviderKind& kind, const ProviderAccount& account) const {
    return _context.publicBaseUrl + kind.apiPath + "/" + account.id + "/picture?type=large";
}

HttpResponse ProvidersService::GraphMe(const ProviderKind& kind, const HttpRequest& request) {
    auto account = Bearer(kind, request);
    if (!account)
        return HttpResponse::Json(400, nlohmann::ordered_json{{"error",
                                                               {{"message", "Invalid OAuth access token."},
                                                                {"type", "OAuthException"},
                                                                {"code", 190}}}}
                                           .dump());
    std::string fields = "id,name";
    if (const std::string* asked = request.Query("fields")) fields = *asked;
    nlohmann::ordered_json reply = nlohmann::ordered_json::object();
    std::size_t start = 0;
    while (start <= fields.size()) {
        std::size_t end = fields.find(',', start);
        if (end == std::string::npos) end = fields.size();
        const std::string field = fields.substr(start, end - start);
        start = end + 1;
        // An entry the account has no value for is left out, as the provider does.
        if (field == "email" && !account->email.empty()) reply["email"] = account->email;
        else if (field == "name" && !account->name.empty()) reply["name"] = account->name;
        else if (field == "gender" && !account->gender.empty()) reply["gender"] = account->gender;
        else if (field == "picture")
            reply["picture"] = {{"data",
                                 {{"height", 50}, {"is_silhouette", false}, {"url", PictureUrl(kind, *account)}, {"width", 50}}}};
    }
    reply["id"] = account->id;
    return HttpResponse::Json(200, reply.dump());
}

HttpResponse ProvidersService::Picture(const HttpRequest& request) {
    HttpResponse response;
    response.contentType = "image/jpeg";
    response.body = DrawAvatarJpeg(request.Param("id"));
    response.headers.emplace_back("Cache-Control", "public, max-age=86400");
    return response;
}

namespace {

HttpResponse Unauthorized() {
    return HttpResponse::Json(401, nlohmann::ordered_json{{"title", "Unauthorized"},
                                                          {"type", "about:blank"},
                                                          {"status", 401},
                                                          {"detail", "Unauthorized"}}
                                       .dump());
}

std::string UserName(const ProviderAccount& account) {
    if (auto at = account.email.find('@'); at != std::string::npos && at > 0) return account.email.substr(0, at);
    return "user" + account.id;
}

} // namespace

HttpResponse ProvidersService::UsersMe(const ProviderKind& kind, const HttpRequest& request) {
    auto account = Bearer(kind, request);
    if (!account) return Unauthorized();
    return HttpResponse::Json(
        200, nlohmann::ordered_json{{"data", {{"id", account->id}, {"name", account->name}, {"username", UserName(*account)}}}}.dump());
}

HttpResponse ProvidersService::VerifyCredentials(const ProviderKind& kind, const HttpRequest& request) {
    auto account = Bearer(kind, request);
    if (!account)
        return HttpResponse::Json(401, nlohmann::ordered_json{{"errors", {{{"code", 89}, {"message", "Invalid or expired token."}}}}}.dump());
    nlohmann::ordered_json reply{{"id_str", account->id}, {"name", account->name}, {"screen_name", UserName(*account)}};
    const std::string* includeEmail = request.Query("include_email");
    if (includeEmail && *includeEmail == "true" && !account->email.empty()) reply["email"] = account->email;
    return HttpResponse::Json(200, reply.dump());
}

std::optional<FederatedProfile> ProvidersService::Lookup(const std::string& providerId, const std::string& accessToken) {
    const ProviderKind* kind = FindProvider(_kinds, providerId);
    if (!kind || kind->providerId != providerId || accessToken.empty()) return std::nullopt;
    auto account = _store.AccessTokenOwner(kind->name, accessToken);
    if (!account) return std::nullopt;
    return FederatedProfile{kind->providerId, account->id, account->email, account->name,
                            kind->name == "facebook" ? PictureUrl(*kind, *account) : std::string()};
}

} // namespace backend::providers
