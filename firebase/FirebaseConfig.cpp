#include "firebase/FirebaseConfig.h"

namespace firebase {
namespace {

struct Key {
    const char* name;
    // A pointer to member, so one row can read or write its setting in whichever config is at
    // hand.
    std::string FirebaseConfig::*field;
    bool required; // a client cannot work without it
};

const Key kKeys[] = {
    {"projectId", &FirebaseConfig::ProjectId, false},
    {"apiKey", &FirebaseConfig::ApiKey, true},
    {"databaseUrl", &FirebaseConfig::DatabaseUrl, true},
    {"authUrl", &FirebaseConfig::AuthUrl, true},
    {"secureTokenUrl", &FirebaseConfig::SecureTokenUrl, true},
    {"storageUrl", &FirebaseConfig::StorageUrl, true},
    {"storageBucket", &FirebaseConfig::StorageBucket, true},
    {"functionsUrl", &FirebaseConfig::FunctionsUrl, true},
    {"remoteConfigUrl", &FirebaseConfig::RemoteConfigUrl, true},
    {"appId", &FirebaseConfig::AppId, false},
    {"analyticsUrl", &FirebaseConfig::AnalyticsUrl, false},
    {"analyticsApiSecret", &FirebaseConfig::AnalyticsApiSecret, false},
    {"messagingUrl", &FirebaseConfig::MessagingUrl, false},
    {"pushUrl", &FirebaseConfig::PushUrl, false},
    {"serverKey", &FirebaseConfig::ServerKey, false},
    {"hostingUrl", &FirebaseConfig::HostingUrl, false},
};

} // namespace

FirebaseConfig FirebaseConfig::FromJson(const engine::json::Json& settings) {
    FirebaseConfig config;
    if (!settings.is_object()) return config;
    for (const Key& key : kKeys) {
        auto it = settings.find(key.name);
        // A value of another type is skipped like a missing key, since get would throw on it.
        if (it != settings.end() && it->is_string()) config.*key.field = it->get<std::string>();
    }
    auto timeout = settings.find("requestTimeoutSeconds");
    // A zero, negative or non-numeric timeout leaves the default of 30 seconds.
    if (timeout != settings.end() && timeout->is_number() && timeout->get<double>() > 0)
        config.RequestTimeoutSeconds = timeout->get<double>();
    return config;
}

engine::json::Json FirebaseConfig::ToJson() const {
    engine::json::Json out = engine::json::Json::object();
    for (const Key& key : kKeys) out[key.name] = this->*key.field;
    out["requestTimeoutSeconds"] = RequestTimeoutSeconds;
    return out;
}

std::vector<std::string> FirebaseConfig::MissingKeys() const {
    std::vector<std::string> missing;
    // A key given as an empty string counts as missing too. A default config yields the eight
    // required names, in table order.
    for (const Key& key : kKeys)
        if (key.required && (this->*key.field).empty()) missing.emplace_back(key.name);
    return missing;
}

} // namespace firebase
