#pragma once
// Every address and key the hosted-service clients use. The keys of the JSON
// form are those of the "Firebase" section `dunmarel-backend client-config` prints, so that (or a
// hosted project's settings written the same way) fills this directly.

#include <string>
#include <vector>

#include "engine/json/Record.h"

namespace firebase {

struct FirebaseConfig {
    std::string ProjectId;
    std::string ApiKey;
    std::string DatabaseUrl;     // the tree's root: DatabaseUrl + "/Cart/c1.json"
    std::string AuthUrl;         // identity service base: AuthUrl + "/accounts:signUp"
    std::string SecureTokenUrl;  // the token endpoint itself
    std::string StorageUrl;      // file store base ending in "/v0": StorageUrl + "/b/<bucket>/o/..."
    std::string StorageBucket;
    std::string FunctionsUrl;    // a function is FunctionsUrl + "/" + name
    std::string RemoteConfigUrl; // the fetch endpoint itself
    std::string AppId;           // the app id sent with remote-configuration fetches and analytics
    std::string AnalyticsUrl;    // the collect endpoint; empty turns analytics off
    std::string AnalyticsApiSecret;
    std::string MessagingUrl;    // the push send endpoint (read by the messaging client)
    std::string PushUrl;         // device registration and delivery: PushUrl + "/register", "/stream"
    // The push project's server key. A customer's app has none (it sends with
    // its ID token, to the shop's device only); the shop's tools may.
    std::string ServerKey;
    std::string HostingUrl;      // the web hosting root (the connectivity probe)
    // Every request faults with NetworkRequestFailed when it takes longer.
    double RequestTimeoutSeconds = 30;

    // Reads the keys projectId, apiKey, databaseUrl, authUrl, secureTokenUrl,
    // storageUrl, storageBucket, functionsUrl, remoteConfigUrl, appId,
    // analyticsUrl, analyticsApiSecret, messagingUrl, pushUrl, serverKey, hostingUrl and
    // requestTimeoutSeconds; missing keys stay empty (or at their default).
    static FirebaseConfig FromJson(const engine::json::Json& settings);
    engine::json::Json ToJson() const;
    // The keys a client cannot work without that are empty.
    std::vector<std::string> MissingKeys() const;
};

} // namespace firebase
