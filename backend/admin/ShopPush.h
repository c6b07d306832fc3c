#pragma once
// The shop's device for the command-line verbs: its registration token and
// pushes to a customer's device with the server key. While a server runs on
// the data directory a push goes through its send endpoint (and reaches an
// open delivery stream at once); with no server it is kept in the push file
// and delivered when the device connects to the next server.

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace backend::admin {

struct PushOutcome {
    std::string messageId; // the delivered push's id; empty when refused
    std::string error;     // the send result's error ("NotRegistered", ...) or what went wrong
};

class ShopPush {
public:
    virtual ~ShopPush() = default;
    // The shop device's token ("server_messenger_token" of the remote configuration).
    virtual std::string ShopToken() = 0;
    // message: the send request ("to", "data", "notification", "from", ...);
    // a "MessageId" of the id's form is the pushed message's id.
    virtual PushOutcome Push(const nlohmann::json& message) = 0;
};

// serverUrl: the running server's address (ShopData::ServerUrl), empty when
// the verb holds the data directory itself. settings: the backend settings
// (a configured "remoteConfig"."server_messenger_token" of the token's form is the shop's token).
// Throws ShopDataError.
std::unique_ptr<ShopPush> OpenShopPush(const std::filesystem::path& dataDir, const nlohmann::json& settings,
                                       const std::string& serverUrl);

} // namespace backend::admin
