#include "backend/remoteconfig/RemoteConfigService.h"

#include <sodium.h>

#include "backend/accounts/Encoding.h"
#include "backend/accounts/GoogleApi.h"

namespace backend::remoteconfig {
namespace {

constexpr const char* kHostPrefix = "/firebaseremoteconfig.googleapis.com";
constexpr const char* kTemplateVersion = "1";

// "/v1/projects/<p>/namespaces/<n>:fetch", with or without the host prefix.
bool IsFetchPath(std::string path) {
    if (path.rfind(kHostPrefix, 0) == 0) path.erase(0, std::char_traits<char>::length(kHostPrefix));
    const std::string projects = "/v1/projects/";
    const std::string suffix = ":fetch";
    if (path.rfind(projects, 0) != 0 || path.size() < projects.size() + suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    std::string middle = path.substr(projects.size(), path.size() - projects.size() - suffix.size());
    size_t slash = middle.find('/');
    if (slash == std::string::npos || slash == 0) return false;
    const std::string namespaces = "/namespaces/";
    return middle.compare(slash, namespaces.size(), namespaces) == 0 && middle.size() > slash + namespaces.size() &&
           middle.find('/', slash + namespaces.size()) == std::string::npos;
}

nlohmann::ordered_json EntriesFrom(const nlohmann::json& settings) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::object();
    if (!settings.is_object()) return entries;
    auto config = settings.find("remoteConfig");
    if (config == settings.end() || !config->is_object()) return entries;
    for (const auto& [key, value] : config->items()) {
        entries[key] = value.is_string() ? value.get<std::string>() : value.dump();
    }
    return entries;
}

std::string EtagOf(const nlohmann::ordered_json& entries) {
    std::string text = entries.dump();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return "etag-" + encoding::ToHex(std::string_view(reinterpret_cast<const char*>(digest), 12));
}

} // namespace

RemoteConfigService::RemoteConfigService(const ServiceContext& context)
    : apiKey_(googleapi::ConfiguredApiKey(context.settings)),
      entries_(EntriesFrom(context.settings)),
      etag_(EtagOf(entries_)) {}

bool RemoteConfigService::Matches(const HttpRequest& request) const { return IsFetchPath(request.path); }

HttpResponse RemoteConfigService::Handle(const HttpRequest& request) {
    if (request.method != "POST") return googleapi::Error(404, "Method not found.", "NOT_FOUND", "notFound");
    if (auto refused = googleapi::CheckApiKey(request, apiKey_)) return *refused;
    if (!request.body.empty()) {
        nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
        if (!body.is_object()) return googleapi::Error(400, "Invalid JSON payload received.", "INVALID_ARGUMENT");
    }

    nlohmann::ordered_json reply;
    const std::string* known = request.Header("if-none-match");
    if (known && *known == etag_) {
        reply = {{"state", "NO_CHANGE"}, {"templateVersion", kTemplateVersion}};
    } else if (entries_.empty()) {
        reply = {{"state", "EMPTY_CONFIG"}, {"templateVersion", kTemplateVersion}};
    } else {
        reply = {{"entries", entries_}, {"state", "UPDATE"}, {"templateVersion", kTemplateVersion}};
    }
    HttpResponse response = HttpResponse::Json(200, reply.dump());
    response.headers.emplace_back("ETag", etag_);
    return response;
}

} // namespace backend::remoteconfig
