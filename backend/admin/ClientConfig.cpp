#include "backend/admin/ClientConfig.h"

#include "backend/common/GoogleApi.h"
#include "backend/courier/CourierService.h"
#include "backend/providers/ProviderKind.h"

namespace backend::admin {

nlohmann::ordered_json ClientConfig(std::string url, const nlohmann::json& settings, const std::string& serverKey) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    // A setting that is missing, empty or not a string counts as not set and gives the fallback.
    auto text = [&](const char* key, const std::string& fallback) {
        auto it = settings.find(key);
        return it != settings.end() && it->is_string() && !it->get<std::string>().empty() ? it->get<std::string>()
                                                                                          : fallback;
    };
    const std::string apiKey = text("apiKey", googleapi::kLocalApiKey);
    const std::string projectId = text("projectId", "dunmarel-local");
    // The fallback follows the project: a projectId of "p1" gives the bucket "p1.appspot.com".
    const std::string bucket = text("storageBucket", projectId + ".appspot.com");
    nlohmann::ordered_json config;
    config["projectId"] = projectId;
    config["apiKey"] = apiKey;
    config["databaseUrl"] = url;
    config["authUrl"] = url + "/identitytoolkit.googleapis.com/v1";
    config["secureTokenUrl"] = url + "/securetoken.googleapis.com/v1/token";
    config["storageUrl"] = url + "/v0";
    config["storageBucket"] = bucket;
    config["functionsUrl"] = url + "/functions";
    config["remoteConfigUrl"] = url + "/v1/projects/" + projectId + "/namespaces/firebase:fetch";
    config["messagingUrl"] = url + "/fcm/send";
    config["pushUrl"] = url + "/push/v1";
    if (!serverKey.empty()) config["serverKey"] = serverKey;
    config["hostingUrl"] = url + "/";
    config["analyticsUrl"] = url + "/mp/collect";
    config["appId"] = text("appId", "1:0:desktop:" + projectId);
    // Adds its own entries to config in place, with the address already free of closing slashes.
    providers::AddProviderClientSettings(config, url, settings);
    config["adsUrl"] = url + "/ads";
    return config;
}

nlohmann::ordered_json CourierClientConfig(std::string url, const std::string& apiKey) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    nlohmann::ordered_json config;
    // Uses the courier service's own constant, so the client's address follows a change of that
    // path.
    config["ApiLink"] = url + courier::kBasePath;
    config["ApiKey"] = apiKey;
    return config;
}

} // namespace backend::admin
