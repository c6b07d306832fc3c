/*
 * Copies the remoteConfig object of the settings into a set of text entries when the service is
 * built, and answers fetches from that set. The constructor also derives an ETag from the entries,
 * and Fetch compares it with the client's If-None-Match to choose between NO_CHANGE, EMPTY_CONFIG
 * and UPDATE. A changed setting takes effect once the service is built again.
 */
#include "backend/remoteconfig/RemoteConfigService.h"

#include <sodium.h>

#include "backend/common/Encoding.h"
#include "backend/common/GoogleApi.h"
#include "backend/common/JsonNesting.h"

namespace backend::remoteconfig {
namespace {

constexpr const char* kFetchPath = "/v1/projects/{project}/namespaces/{namespace}:fetch";
constexpr const char* kHostPrefix = "/firebaseremoteconfig.googleapis.com";
constexpr const char* kTemplateVersion = "1";

nlohmann::ordered_json EntriesFrom(const nlohmann::json& settings) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::object();
    // Settings without a remoteConfig object give an empty set instead of a failure; Fetch then
    // reports EMPTY_CONFIG.
    if (!settings.is_object()) return entries;
    auto config = settings.find("remoteConfig");
    if (config == settings.end() || !config->is_object()) return entries;
    for (const auto& [key, value] : config->items()) {
        // dump() would put quotes around a string, so strings are taken as they are; true becomes
        // the text "true" and 5 becomes "5".
        entries[key] = value.is_string() ? value.get<std::string>() : value.dump();
    }
    return entries;
}

// Hashes the serialized entries and keeps the first 12 digest bytes, so equal entries give the
// same tag after a restart.
std::string EtagOf(const nlohmann::ordered_json& entries) {
    std::string text = entries.dump();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return "etag-" + encoding::ToHex(std::string_view(reinterpret_cast<const char*>(digest), 12));
}

} // namespace

// _etag is computed from _entries, so the header must keep declaring _entries first: members are
// initialized in declaration order.
RemoteConfigService::RemoteConfigService(const ServiceContext& context)
    : _apiKey(googleapi::ConfiguredApiKey(context.settings)),
      _entries(EntriesFrom(context.settings)),
      _etag(EtagOf(_entries)) {}

std::vector<Route> RemoteConfigService::Routes() {
    std::vector<Route> routes;
    for (std::string pattern : {std::string(kFetchPath), kHostPrefix + std::string(kFetchPath)}) {
        routes.push_back({.methods = {"POST"},
                          .pattern = pattern,
                          .handler = AnswerHandler([this](const HttpRequest& request) { return Fetch(request); })});
        routes.push_back({.pattern = pattern, .handler = AnswerHandler([](const HttpRequest&) {
                              return googleapi::Error(404, "Method not found.", "NOT_FOUND", "notFound");
                          })});
    }
    return routes;
}

HttpResponse RemoteConfigService::Fetch(const HttpRequest& request) {
    if (auto refused = googleapi::CheckApiKey(request, _apiKey)) return *refused;
    if (!request.body.empty()) {
        nlohmann::json body = ParseRequestJson(request.body);
        if (!body.is_object()) return googleapi::Error(400, "Invalid JSON payload received.", "INVALID_ARGUMENT");
    }

    nlohmann::ordered_json reply;
    const std::string* known = request.Header("if-none-match");
    // Tested before the empty case, so a client that already holds the tag of an empty set gets
    // NO_CHANGE. The status stays 200, as the state travels in the body.
    if (known && *known == _etag) {
        reply = {{"state", "NO_CHANGE"}, {"templateVersion", kTemplateVersion}};
    } else if (_entries.empty()) {
        reply = {{"state", "EMPTY_CONFIG"}, {"templateVersion", kTemplateVersion}};
    } else {
        reply = {{"entries", _entries}, {"state", "UPDATE"}, {"templateVersion", kTemplateVersion}};
    }
    HttpResponse response = HttpResponse::Json(200, reply.dump());
    response.headers.emplace_back("ETag", _etag);
    return response;
}

} // namespace backend::remoteconfig
