/*
 * Builds the JSON error bodies of the Google-style endpoints and decides whether a request carries
 * an acceptable API key. ErrorObject makes the inner object and Reply wraps it under "error";
 * Error does both at once, while CheckApiKey takes the steps apart to add details in between.
 * ConfiguredApiKey turns the settings into a key fit to be CheckApiKey's requiredKey.
 */
#include "backend/common/GoogleApi.h"

#include <sodium.h>

namespace backend::googleapi {

namespace {

nlohmann::ordered_json ErrorObject(int code, const std::string& message, const std::string& status,
                                   const std::string& reason) {
    nlohmann::ordered_json error = {{"code", code},
                                    {"message", message},
                                    {"errors", {{{"message", message}, {"domain", "global"}, {"reason", reason}}}}};
    if (!status.empty()) error["status"] = status;
    return error;
}

HttpResponse Reply(int code, const nlohmann::ordered_json& error) {
    return HttpResponse::Json(code, nlohmann::ordered_json{{"error", error}}.dump());
}

} // namespace

HttpResponse Error(int code, const std::string& message, const std::string& status, const std::string& reason) {
    return Reply(code, ErrorObject(code, message, status, reason));
}

std::optional<HttpResponse> CheckApiKey(const HttpRequest& request, const std::string& requiredKey) {
    const std::string* key = request.Query("key");
    // An empty "key=" counts as no key, so the header still gets its turn. A non-empty query key
    // wins over the header, even when it is wrong.
    if (!key || key->empty()) key = request.Header("x-goog-api-key");
    if (!key || key->empty()) {
        return Error(403,
                     "Method doesn't allow unregistered callers (callers without established identity). "
                     "Please use API Key or other form of API consumer identity to call this API.",
                     "PERMISSION_DENIED", "forbidden");
    }
    // sodium_memcmp reads the same number of bytes from both sides, so the sizes must be found
    // equal first. Its time does not depend on where the keys differ.
    if (!requiredKey.empty() &&
        (key->size() != requiredKey.size() || sodium_memcmp(key->data(), requiredKey.data(), key->size()) != 0)) {
        auto error = ErrorObject(400, "API key not valid. Please pass a valid API key.", "INVALID_ARGUMENT", "badRequest");
        // The hosted services say why in machine-readable form as well.
        error["details"] = {{{"@type", "type.googleapis.com/google.rpc.ErrorInfo"},
                             {"reason", "API_KEY_INVALID"},
                             {"domain", "googleapis.com"}}};
        return Reply(400, error);
    }
    return std::nullopt;
}

std::string ConfiguredApiKey(const nlohmann::json& settings) {
    // A key that is missing, empty or not a text ends as kLocalApiKey, so the result is never
    // empty and does not switch CheckApiKey to accepting any key.
    std::string key = TextSetting(settings, "apiKey", "");
    return key.empty() ? kLocalApiKey : key;
}

std::string TextSetting(const nlohmann::json& settings, const char* name, const std::string& fallback) {
    if (!settings.is_object()) return fallback;
    auto it = settings.find(name);
    if (it == settings.end() || !it->is_string()) return fallback;
    return it->get<std::string>();
}

} // namespace backend::googleapi
