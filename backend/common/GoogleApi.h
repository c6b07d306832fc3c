#pragma once
// Conventions of the hosted Google APIs that the accounts and remote
// configuration endpoints share: the error body and the API key check.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/http/HttpMessage.h"

namespace backend::googleapi {

// {"error":{"code":400,"message":"EMAIL_EXISTS","errors":[{"message":"EMAIL_EXISTS",
//  "domain":"global","reason":"invalid"}]}} plus "status" when given.
HttpResponse Error(int code, const std::string& message, const std::string& status = "",
                   const std::string& reason = "invalid");

// The key of a request: "key=" in the query or the X-Goog-Api-Key header.
// requiredKey empty: any non-empty key passes. Answers the hosted service's
// error when the key is missing or wrong; nothing when it passes.
std::optional<HttpResponse> CheckApiKey(const HttpRequest& request, const std::string& requiredKey);

// The key a backend whose settings name none asks for; the client settings
// that `client-config` prints and the app's embedded default carry it.
inline constexpr const char* kLocalApiKey = "local-api-key";

// The API key the backend settings name ("apiKey"), kLocalApiKey when none.
std::string ConfiguredApiKey(const nlohmann::json& settings);

// A text setting, or the fallback when it is missing or not a text.
std::string TextSetting(const nlohmann::json& settings, const char* name, const std::string& fallback);

} // namespace backend::googleapi
