// The push service over real sockets: registration, the delivery stream
// (kept pushes after a reconnect, each once, in order), the legacy send
// endpoint's replies, and who may send to whom.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "backend/admin/ClientConfig.h"
#include "backend/push/PushToken.h"
#include "backend/push/ServerKeyFile.h"
#include "tests/backend/server_test_support.h"

namespace backend::coretest {
namespace {

class PushServiceTest : public ::testing::Test {
protected:
    PushServiceTest() { Start(); }
    void Start(json settings = json::object(), std::function<void(const std::string&)> log = nullptr) {
        backend.reset();
        backend = std::make_unique<RunningBackend>(dir.Path(), WriteRules(dir.Path()), std::move(settings), nullptr, std::move(log));
        client = std::make_unique<HttpClient>(backend->Port());
        serverKey = push::ReadServerKey(dir.Path());
    }
    std::string Register(const std::string& installation, bool refresh = false) {
        auto reply = client->Send("POST", "/push/v1/register?key=local-api-key",
                                  json{{"installationId", installation}, {"refresh", refresh}}.dump());
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.Json().value("token", "");
    }
    Reply SendWith(const std::string& authorization, const json& message) {
        std::map<std::string, std::string> headers = {{"content-type", "application/json"}};
        if (!authorization.empty()) headers["authorization"] = authorization;
        return client->Send("POST", "/fcm/send", message.dump(), headers);
    }
    Reply SendText(const std::string& token, const std::string& text) {
        return SendWith("key=" + serverKey, {{"to", token}, {"data", {{"message", text}}}});
    }
    std::string ShopToken() {
        auto reply = client->Send("POST", "/v1/projects/p/namespaces/firebase:fetch?key=local-api-key", "{}");
        return reply.Json()["entries"].value("server_messenger_token", "");
    }
    std::unique_ptr<EventStream> Listen(const std::string& token, const std::string& after = "") {
        std::string target = "/push/v1/stream?token=" + Encode(token);
        if (!after.empty()) target += "&after=" + after;
        return std::make_unique<EventStream>(backend->Port(), target);
    }

    TempDir dir;
    std::unique_ptr<RunningBackend> backend;
    std::unique_ptr<HttpClient> client;
    std::string serverKey;
};

TEST_F(PushServiceTest, AnInstallationKeepsItsTokenAcrossRestartsAndARefreshVoidsTheOldOne) {
    const std::string token = Register("0123abcd");
    EXPECT_TRUE(push::IsWellFormedToken(token)) << token;
    EXPECT_EQ(Register("0123abcd"), token);
    Start();
    EXPECT_EQ(Register("0123abcd"), token);

    const std::string fresh = Register("0123abcd", true);
    EXPECT_NE(fresh, token);
    auto old = SendText(token, "to the old token");
    EXPECT_EQ(old.Json()["results"][0].value("error", ""), "NotRegistered") << old.body;
    EXPECT_EQ(SendText(fresh, "to the new one").Json().value("success", 0), 1);
    EXPECT_EQ(Listen(token)->Status(), 404);
}

TEST_F(PushServiceTest, ARegistrationNeedsAHexadecimalInstallationId) {
    for (const char* body : {R"({"installationId":"shop-device"})", R"({"installationId":""})",
                             R"({"installationId":7})", R"({})", "not json"}) {
        auto reply = client->Send("POST", "/push/v1/register?key=local-api-key", body);
        EXPECT_EQ(reply.status, 400) << body;
        EXPECT_EQ(reply.Error(), "InvalidParameters") << body;
    }
}

TEST_F(PushServiceTest, PushesSentWhileAwayArriveInOrderOnReconnectAndEachOnlyOnce) {
    const std::string token = Register("aa01");
    std::vector<std::string> ids;
    for (const char* text : {"one", "two", "three"})
        ids.push_back(SendText(token, text).Json()["results"][0].value("message_id", ""));

    std::string lastSeen;
    {
        auto stream = Listen(token);
        ASSERT_EQ(stream->Status(), 200);
        EXPECT_EQ(stream->NextData()->name, "open");
        for (int i = 0; i < 2; ++i) {
            auto event = stream->NextData();
            ASSERT_TRUE(event);
            EXPECT_EQ(event->name, "message");
            EXPECT_EQ(event->data.value("message_id", ""), ids[i]);
            lastSeen = event->id;
        }
        // The third arrived too, but the device went before it took it.
    }
    ids.push_back(SendText(token, "four").Json()["results"][0].value("message_id", ""));
    Start(); // kept across a restart of the backend as well

    auto stream = Listen(token, lastSeen);
    EXPECT_EQ(stream->NextData()->name, "open");
    std::vector<std::string> texts;
    for (int i = 2; i < 4; ++i) {
        auto event = stream->NextData();
        ASSERT_TRUE(event);
        EXPECT_EQ(event->data.value("message_id", ""), ids[i]);
        texts.push_back(event->data["data"].value("message", ""));
        lastSeen = event->id;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"three", "four"}));

    // Live: sent while connected, it arrives at once, and not again later.
    SendText(token, "five");
    auto live = stream->NextData();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->data["data"].value("message", ""), "five");
    stream.reset();
    auto again = Listen(token, live->id);
    EXPECT_EQ(again->NextData()->name, "open");
    EXPECT_FALSE(again->NextData(std::chrono::milliseconds(300)).has_value());
}

TEST_F(PushServiceTest, ASecondStreamOfOneDeviceEndsTheFirst) {
    const std::string token = Register("aa02");
    auto first = Listen(token);
    EXPECT_EQ(first->NextData()->name, "open");
    auto second = Listen(token);
    EXPECT_EQ(second->NextData()->name, "open");
    EXPECT_EQ(first->NextData()->name, "replaced");
    EXPECT_TRUE(first->Ended());
    SendText(token, "hello");
    EXPECT_EQ(second->NextData()->data["data"].value("message", ""), "hello");
}

TEST_F(PushServiceTest, TheSendReplyHasTheHostedShapeWithAResultPerTarget) {
    const std::string token = Register("aa03");
    const std::string unknown = push::MakeRegistrationToken();
    auto reply = SendWith("key=" + serverKey,
                          {{"registration_ids", {token, unknown, "not-a-token", ""}},
                           {"notification", {{"title", "T"}, {"body", "B"}}},
                           {"data", {{"message", "hi"}, {"n", 3}}}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.headers["Content-Type"].rfind("application/json", 0), 0u);
    auto body = nlohmann::ordered_json::parse(reply.body);
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"multicast_id", "success", "failure", "canonical_ids", "results"}));
    EXPECT_TRUE(body["multicast_id"].is_number_integer());
    EXPECT_EQ(body["success"], 1);
    EXPECT_EQ(body["failure"], 3);
    ASSERT_EQ(body["results"].size(), 4u);
    EXPECT_TRUE(push::IsWellFormedMessageId(body["results"][0].value("message_id", ""))) << reply.body;
    EXPECT_EQ(body["results"][1], json({{"error", "NotRegistered"}}));
    EXPECT_EQ(body["results"][2], json({{"error", "InvalidRegistration"}}));
    EXPECT_EQ(body["results"][3], json({{"error", "MissingRegistration"}}));

    auto stream = Listen(token);
    stream->NextData();
    auto event = stream->NextData();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->data["data"], json({{"message", "hi"}, {"n", "3"}})); // data entries are texts
    EXPECT_EQ(event->data["notification"]["title"], "T");
}

TEST_F(PushServiceTest, MessageIdsOfOneBackendIncreaseAndCarryTheSendTime) {
    const std::string token = Register("aa04");
    const auto before = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    std::string last;
    for (int i = 0; i < 20; ++i) {
        std::string id = SendText(token, "x").Json()["results"][0].value("message_id", "");
        EXPECT_GT(id.substr(2, 16), last.empty() ? std::string() : last.substr(2, 16));
        last = id;
    }
    EXPECT_GE(std::stoll(last.substr(2, 16)), before);
}

TEST_F(PushServiceTest, BadRequestsAreRefusedAsTheHostedEndpointDoes) {
    struct Case {
        std::string body;
        int status;
    } cases[] = {
        {"not json", 400},
        {R"({"data":{"a":"b"}})", 400},         // no target
        {R"({"to":5})", 400},
        {R"({"to":"x","data":"text"})", 400},
        {R"({"to":"x","time_to_live":"1"})", 400},
    };
    for (const auto& c : cases) {
        auto reply = client->Send("POST", "/fcm/send", c.body, {{"authorization", "key=" + serverKey}});
        EXPECT_EQ(reply.status, c.status) << c.body << " -> " << reply.body;
    }
    const std::string token = Register("aa05");
    auto big = SendWith("key=" + serverKey, {{"to", token}, {"data", {{"message", std::string(5000, 'x')}}}});
    EXPECT_EQ(big.Json()["results"][0], json({{"error", "MessageTooBig"}}));
    auto ttl = SendWith("key=" + serverKey, {{"to", token}, {"time_to_live", 2419201}});
    EXPECT_EQ(ttl.Json()["results"][0], json({{"error", "InvalidTtl"}}));
}

TEST_F(PushServiceTest, TheServerKeySendsAnywhereAndACustomersIdTokenToTheShopOnly) {
    const std::string shop = ShopToken();
    ASSERT_TRUE(push::IsWellFormedToken(shop)) << shop;
    const std::string device = Register("aa06");
    auto [uid, idToken] = SignUp(*client, "ann@example.com");
    struct Case {
        std::string name;
        std::string authorization;
        std::string to;
        int status;
        std::string error; // of the result; "" for a delivered push
    } cases[] = {
        {"server key to a customer", "key=" + serverKey, device, 200, ""},
        {"server key to the shop", "key=" + serverKey, shop, 200, ""},
        {"own ID token to the shop", "Bearer " + idToken, shop, 200, ""},
        {"own ID token to another device", "Bearer " + idToken, device, 200, "MismatchSenderId"},
        {"no credential", "", shop, 401, ""},
        {"a wrong server key", "key=" + push::MakeServerKey(), device, 401, ""},
        {"the ID token as a server key", "key=" + idToken, shop, 401, ""},
        {"a forged ID token", "Bearer " + idToken.substr(0, idToken.size() - 3) + "abc", shop, 401, ""},
    };
    for (const auto& c : cases) {
        auto reply = SendWith(c.authorization, {{"to", c.to}, {"data", {{"message", "m"}}}});
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        if (c.status != 200) {
            EXPECT_NE(reply.body.find("Error 401"), std::string::npos) << c.name;
            continue;
        }
        auto result = reply.Json()["results"][0];
        if (c.error.empty()) EXPECT_TRUE(result.contains("message_id")) << c.name << ": " << reply.body;
        else EXPECT_EQ(result.value("error", ""), c.error) << c.name;
    }
    // What reached the devices: two pushes for the shop, one for the customer.
    auto shopStream = Listen(shop);
    shopStream->NextData();
    EXPECT_TRUE(shopStream->NextData());
    EXPECT_TRUE(shopStream->NextData());
    EXPECT_FALSE(shopStream->NextData(std::chrono::milliseconds(300)));
    auto deviceStream = Listen(device);
    deviceStream->NextData();
    EXPECT_TRUE(deviceStream->NextData());
    EXPECT_FALSE(deviceStream->NextData(std::chrono::milliseconds(300)));
}

TEST_F(PushServiceTest, TheServerKeyMayNameTheMessageIdOfASingleSend) {
    const std::string device = Register("aa07");
    const std::string id = push::MakeMessageId(1700000000000001);
    auto named = SendWith("key=" + serverKey, {{"to", device}, {"MessageId", id}});
    EXPECT_EQ(named.Json()["results"][0].value("message_id", ""), id);
    auto [uid, idToken] = SignUp(*client, "bob@example.com");
    auto customer = SendWith("Bearer " + idToken, {{"to", ShopToken()}, {"MessageId", id}});
    EXPECT_NE(customer.Json()["results"][0].value("message_id", ""), id);
    auto malformed = SendWith("key=" + serverKey, {{"to", device}, {"MessageId", "mine"}});
    EXPECT_TRUE(push::IsWellFormedMessageId(malformed.Json()["results"][0].value("message_id", "")));
}

TEST_F(PushServiceTest, TheShopsDeviceTokenIsKeptOrTakenFromTheSettings) {
    const std::string shop = ShopToken();
    Start();
    EXPECT_EQ(ShopToken(), shop);
    const std::string configured = push::MakeRegistrationToken();
    Start(json{{"remoteConfig", {{"server_messenger_token", configured}}}});
    EXPECT_EQ(ShopToken(), configured);
    EXPECT_EQ(SendText(configured, "to the shop").Json().value("success", 0), 1);
    EXPECT_EQ(SendText(shop, "to the old shop token").Json()["results"][0].value("error", ""), "NotRegistered");
}

// A setting that is no registration token makes no device of that text: the
// backend says so and the shop's device keeps the token it had.
TEST_F(PushServiceTest, ASettingThatIsNoTokenIsNotTheShopsDevice) {
    const std::string shop = ShopToken();
    const std::string token = push::MakeRegistrationToken();
    const std::string notTokens[] = {"shop-phone", token.substr(1), token + "A", std::string(token).replace(40, 1, "!"),
                                     std::string(token).replace(token.find(':'), 1, "_")};
    for (const auto& setting : notTokens) {
        std::mutex mutex;
        std::vector<std::string> lines;
        Start(json{{"remoteConfig", {{"server_messenger_token", setting}}}}, [&](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        });
        EXPECT_EQ(ShopToken(), shop) << setting;
        EXPECT_EQ(SendText(setting, "to the setting").Json()["results"][0].value("error", ""), "InvalidRegistration") << setting;
        EXPECT_EQ(Listen(setting)->Status(), 400) << setting;
        EXPECT_EQ(SendText(shop, "to the shop").Json().value("success", 0), 1) << setting;
        std::lock_guard lock(mutex);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.starts_with("error: the setting remoteConfig.server_messenger_token is not a registration token");
                                }),
                  1)
            << setting;
    }
}

TEST_F(PushServiceTest, TheServerKeyIsOwnerOnlyAndPrintedOnlyForTheShop) {
    ASSERT_FALSE(serverKey.empty());
    EXPECT_EQ(std::filesystem::status(dir.Path() / push::kServerKeyFileName).permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    EXPECT_FALSE(admin::ClientConfig("http://127.0.0.1:1", json::object()).contains("serverKey"));
    auto shop = admin::ClientConfig("http://127.0.0.1:1", json::object(), serverKey);
    EXPECT_EQ(shop.value("serverKey", ""), serverKey);
    EXPECT_EQ(shop.value("pushUrl", ""), "http://127.0.0.1:1/push/v1");
}

} // namespace
} // namespace backend::coretest
