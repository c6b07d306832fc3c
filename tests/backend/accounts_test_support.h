#pragma once
// Helpers for the service tests: a fresh data directory per test, requests
// built the way the server hands them over, a settable clock, and signing up
// a user through the accounts service.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/ServiceContext.h"
#include "backend/accounts/AccountsService.h"
#include "backend/common/Encoding.h"
#include "backend/http/HttpMessage.h"
#include "tests/backend/route_test_support.h"
#include "tests/support/TempDir.h"

namespace backend::testing {

using testsupport::TempDir;

// A clock the test moves by hand; shared by copies of the callable.
struct ManualClock {
    std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(1'750'000'000'000);
    std::int64_t operator()() const { return ms->load(); }
    void AdvanceSeconds(std::int64_t seconds) const { *ms += seconds * 1000; }
};

// rawTarget is "path?query" with the query percent-encoded, as on the wire.
inline HttpRequest Request(std::string method, std::string path, std::map<std::string, std::string> query = {},
                           std::string body = "", std::map<std::string, std::string> headers = {}) {
    HttpRequest request;
    request.method = std::move(method);
    request.path = path;
    request.rawTarget = path;
    char separator = '?';
    for (const auto& [name, value] : query) {
        request.rawTarget += separator + encoding::PercentEncode(name) + "=" + encoding::PercentEncode(value);
        separator = '&';
    }
    request.query = std::move(query);
    request.headers = std::move(headers);
    request.body = std::move(body);
    return request;
}

inline nlohmann::json Json(const HttpResponse& response) {
    return nlohmann::json::parse(response.body, nullptr, false);
}

// The hosted service's error message of a reply ("" when it is not an error body).
inline std::string ErrorMessage(const HttpResponse& response) {
    nlohmann::json body = Json(response);
    if (!body.is_object() || !body.contains("error") || !body["error"].is_object()) return "";
    return body["error"].value("message", "");
}

inline HttpResponse CallAccounts(Service& service, const std::string& method, const nlohmann::json& body,
                                 const std::string& key = "local-api-key") {
    return Call(service, Request("POST", "/identitytoolkit.googleapis.com/v1/accounts:" + method,
                                  {{"key", key}}, body.dump(), {{"content-type", "application/json"}}));
}

struct SignedUp {
    std::string uid;
    std::string idToken;
    std::string refreshToken;
};

inline SignedUp SignUp(Service& accounts, const std::string& email, const std::string& password = "secret1") {
    HttpResponse reply = CallAccounts(accounts, "signUp",
                                      {{"email", email}, {"password", password}, {"returnSecureToken", true}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    nlohmann::json body = Json(reply);
    return {body.value("localId", ""), body.value("idToken", ""), body.value("refreshToken", "")};
}

// Argon2id at its smallest, so tests that sign up many users stay quick.
inline accounts::PasswordHashLimits FastHashing() { return {1, 64 * 1024}; }

} // namespace backend::testing
