#pragma once
// The plain request and response that every backend service handles. The
// server turns wire messages into these; services never see sockets, so each
// one can be tested by calling Handle directly.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace backend {

struct HttpRequest {
    std::string method;                         // "GET", "PUT", ... (upper case)
    std::string path;                           // percent-decoded path, no query: "/Cart/abc.json"
    std::string rawTarget;                      // the target as received
    std::map<std::string, std::string> query;   // percent-decoded query parameters
    std::map<std::string, std::string> headers; // header names in lower case
    std::string body;

    const std::string* Query(const std::string& name) const {
        auto it = query.find(name);
        return it == query.end() ? nullptr : &it->second;
    }
    const std::string* Header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? nullptr : &it->second;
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

// Who a verified ID token speaks for.
struct AuthClaims {
    std::string uid;
    std::string email;
    bool emailVerified = false;
    std::int64_t issuedAtSeconds = 0;
    std::int64_t expiresAtSeconds = 0;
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

// One service of the backend (database, accounts, file store, ...). The server
// asks every service in turn whether it takes a request.
class Service {
public:
    virtual ~Service() = default;
    virtual bool Matches(const HttpRequest& request) const = 0;
    virtual HttpResponse Handle(const HttpRequest& request) = 0;
};

} // namespace backend
