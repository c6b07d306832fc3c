#pragma once
// The plain request and response that every backend service handles. The
// server turns wire messages into these; services never see sockets, so each
// route's handler can be tested by calling it directly.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace backend {

// Who a verified ID token speaks for.
struct AuthClaims {
    std::string uid;
    std::string email;
    bool emailVerified = false;
    std::int64_t issuedAtSeconds = 0;
    std::int64_t expiresAtSeconds = 0;
};

struct HttpRequest {
    std::string method;                         // "GET", "PUT", ... (upper case)
    std::string path;                           // percent-decoded path, no query: "/Cart/abc.json"
    std::string rawTarget;                      // the target as received
    std::map<std::string, std::string> query;   // percent-decoded query parameters
    std::map<std::string, std::string> headers; // header names in lower case
    std::string body;
    std::string remoteAddress;                  // the peer's IP address ("127.0.0.1"); empty when unknown
    // Set by the server from the route that takes the request: the path
    // pattern's parameters, and who its ID token speaks for when the route
    // needs one.
    std::map<std::string, std::string> params;
    std::optional<AuthClaims> auth;

    const std::string* Query(const std::string& name) const {
        auto it = query.find(name);
        return it == query.end() ? nullptr : &it->second;
    }
    const std::string* Header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? nullptr : &it->second;
    }
    // A path parameter of the route; empty when the pattern has none of that name.
    std::string Param(const std::string& name) const {
        auto it = params.find(name);
        return it == params.end() ? std::string() : it->second;
    }
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    static HttpResponse Json(int status, std::string body) {
        HttpResponse r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
};


// Why a token was refused: expired tokens get their own error replies
// ("Auth token is expired", TOKEN_EXPIRED, auth_revoked).
enum class IdTokenState { Valid, Expired, Invalid };

// Checks ID tokens signed by this backend. Implemented by the accounts
// service; the database, the file store and event streams use it.
class IdTokenVerifier {
public:
    virtual ~IdTokenVerifier() = default;
    // Claims of a valid, unexpired token; nothing for a bad or expired one.
    virtual std::optional<AuthClaims> Verify(const std::string& idToken) const = 0;
    // Tells an expired token from a malformed or forged one. The default only
    // knows valid from invalid; the accounts service answers Expired as well.
    virtual IdTokenState Inspect(const std::string& idToken) const {
        return Verify(idToken) ? IdTokenState::Valid : IdTokenState::Invalid;
    }
};

} // namespace backend
