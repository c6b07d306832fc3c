/*
 * Sends the shop's pushes in one of two ways, chosen by whether a server address is given. With
 * one, the message is posted to the server's send endpoint under the server key, and the reply is
 * reduced to an id or an error. Without one, the target token is checked here and the delivery is
 * stored in the push file. In both, a well-formed token from the settings takes precedence over
 * the one that belongs to the shop's installation.
 */
#include "backend/admin/ShopPush.h"

#include <chrono>

#include "backend/admin/LoopbackCall.h"
#include "backend/admin/ShopData.h"
#include "backend/common/SqliteFile.h"
#include "backend/push/Delivery.h"
#include "backend/push/PushStore.h"
#include "backend/push/PushToken.h"
#include "backend/push/ServerKeyFile.h"

namespace backend::admin {

namespace {

// Each missing or mistyped step gives an empty string, which both classes take as "nothing
// configured" and answer with the installation's token.
std::string ConfiguredShopToken(const nlohmann::json& settings) {
    auto config = settings.find("remoteConfig");
    if (config == settings.end() || !config->is_object()) return "";
    auto token = config->find("server_messenger_token");
    // A value that is no registration token is ignored, as the server does.
    if (token == config->end() || !token->is_string() || !push::IsWellFormedToken(token->get<std::string>())) return "";
    return token->get<std::string>();
}

std::string TargetOf(const nlohmann::json& message) {
    auto to = message.find("to");
    return to != message.end() && to->is_string() ? to->get<std::string>() : "";
}

// Through the running server's send endpoint.
class ServerPush final : public ShopPush {
public:
    ServerPush(std::filesystem::path dataDir, std::string configured, std::string url)
        : _dataDir(std::move(dataDir)), _configured(std::move(configured)), _url(std::move(url)) {}

    // The file is read at each call and nothing is remembered, so a call that failed because the
    // token was not there yet can succeed later on the same object.
    std::string ShopToken() override {
        if (!_configured.empty()) return _configured;
        try {
            if (auto token = push::ReadInstallationToken(_dataDir / push::kPushFileName, push::kShopInstallation))
                return *token;
        } catch (const sql::SqlError& e) {
            throw ShopDataError(std::string("cannot read the push file: ") + e.what());
        }
        throw ShopDataError("the server has not made the shop's device yet; try again");
    }

    PushOutcome Push(const nlohmann::json& message) override {
        // Read anew for each push, so a changed key file is picked up without reopening.
        const std::string key = push::ReadServerKey(_dataDir);
        if (key.empty()) return {"", "no server key in " + _dataDir.string()};
        auto reply = LoopbackCall(_url, "POST", "/fcm/send",
                                  {{"Authorization", "key=" + key}, {"Content-Type", "application/json"}}, message.dump());
        auto body = nlohmann::json::parse(reply.body, nullptr, false);
        if (reply.status != 200 || !body.is_object())
            return {"", "the send endpoint answered " + std::to_string(reply.status) + " " + reply.body};
        auto results = body.find("results");
        // The order of these tests matters: the first element may be looked at only once results
        // is known to be a non-empty array.
        if (results == body.end() || !results->is_array() || results->empty() || !(*results)[0].is_object())
            return {"", "the send endpoint answered without a result: " + reply.body};
        const auto& result = (*results)[0];
        // A reply with status 200 can still carry a refusal:
        // {"results":[{"error":"NotRegistered"}]} gives an empty id and "NotRegistered". With
        // neither field the error is "Unavailable".
        if (result.contains("message_id") && result["message_id"].is_string()) return {result["message_id"], ""};
        return {"", result.value("error", "Unavailable")};
    }

private:
    std::filesystem::path _dataDir;
    std::string _configured;
    std::string _url;
};

// Into the push file, for the next server to deliver.
class KeptPush final : public ShopPush {
public:
    // The try covers the member initialisers too, so an SqlError from opening the file or from
    // Register reaches the handler below. A constructor's handler cannot resume; it always leaves
    // by an exception.
    KeptPush(const std::filesystem::path& dataDir, std::string configured) try
        : _store(dataDir / push::kPushFileName, [] {
              return std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                  .count();
          }),
          _shopToken(configured.empty() ? _store.Register(push::kShopInstallation) : std::move(configured)) {
    } catch (const sql::SqlError& e) {
        throw ShopDataError(std::string("cannot open the push file: ") + e.what());
    }

    std::string ShopToken() override { return _shopToken; }

    PushOutcome Push(const nlohmann::json& message) override {
        // No server answers here, so the token is checked in turn for being present, well formed
        // and registered, and nothing is stored unless all three hold.
        const std::string token = TargetOf(message);
        if (token.empty()) return {"", "MissingRegistration"};
        if (!push::IsWellFormedToken(token)) return {"", "InvalidRegistration"};
        if (!_store.IsRegistered(token)) return {"", "NotRegistered"};
        // A well-formed id from the caller is kept, so a message stored under that id and its push
        // match. Otherwise a new one is made from the current time in microseconds.
        std::string id = message.value("MessageId", "");
        if (!push::IsWellFormedMessageId(id))
            id = push::MakeMessageId(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count());
        auto delivery = push::MakeDelivery(message);
        // Set after MakeDelivery so that the delivery carries the same id that is returned to the
        // caller.
        delivery["message_id"] = id;
        try {
            _store.Keep(token, delivery.dump(), push::kMaxTimeToLiveSeconds);
        } catch (const sql::SqlError& e) {
            // A failed write becomes the outcome's error, unlike in the constructor, where it is
            // thrown.
            return {"", std::string("the push could not be kept: ") + e.what()};
        }
        return {id, ""};
    }

private:
    // Must stay declared before _shopToken, whose initialiser may call _store.Register.
    push::PushStore _store;
    std::string _shopToken;
};

} // namespace

// The kept variant opens the push file at once and can throw here; the server variant touches
// neither file nor network until it is used.
std::unique_ptr<ShopPush> OpenShopPush(const std::filesystem::path& dataDir, const nlohmann::json& settings,
                                       const std::string& serverUrl) {
    if (!serverUrl.empty()) return std::make_unique<ServerPush>(dataDir, ConfiguredShopToken(settings), serverUrl);
    return std::make_unique<KeptPush>(dataDir, ConfiguredShopToken(settings));
}

} // namespace backend::admin
