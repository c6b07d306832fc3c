// Two customers and the shop over raw HTTP with the shipped rules: each
// customer sees the conversation of their own device and nothing of the
// other's, writes only as themselves and only to the shop's device, and
// cannot reach the shop's inbox, its device token or its read marks.

#include <sstream>

#include "backend/admin/ChatVerbs.h"
#include "backend/admin/ShopData.h"
#include "backend/admin/ShopPush.h"
#include "backend/push/PushToken.h"
#include "server_test_support.h"

namespace backend::coretest {
namespace {

TEST(ChatRulesOverHttpTest, ACustomerReachesOnlyTheirOwnConversation) {
    TempDir dir;
    const auto data = dir.Path() / "data";
    RunningBackend backend(data, std::string(DUNMAREL_SOURCE_DIR) + "/config/database.rules.json");
    HttpClient client(backend.Port());
    const std::string shop =
        client.Send("POST", "/v1/projects/p/namespaces/firebase:fetch?key=local-api-key", "{}").Json()["entries"].value("server_messenger_token", "");
    ASSERT_TRUE(push::IsWellFormedToken(shop)) << shop;

    struct Customer {
        std::string uid, idToken, device;
    };
    auto customer = [&](const std::string& email, const std::string& installation) {
        auto [uid, idToken] = SignUp(client, email);
        auto registered = client.Send("POST", "/push/v1/register?key=local-api-key", json{{"installationId", installation}}.dump());
        Customer c{uid, idToken, registered.Json().value("token", "")};
        auto saved = client.Send("PUT", "/ProfileData/" + uid + ".json?auth=" + idToken,
                                 json{{"_email", email}, {"MessengerRegistrationToken", c.device}}.dump());
        EXPECT_EQ(saved.status, 200) << saved.body;
        return c;
    };
    const Customer ana = customer("ana@example.com", "a1");
    const Customer budi = customer("budi@example.com", "b2");
    auto message = [&](const std::string& id, const std::string& from, const std::string& device, const std::string& to) {
        return json{{"MessageId", id}, {"data", {{"message", "Halo"}, {"sender", device}}}, {"to", to}, {"from", from},
                    {"senderName", "Ana"}, {"targetId", ""}}
            .dump();
    };

    // Ana writes to the shop, and the shop answers her.
    const std::string asked = push::MakeMessageId(1798876800000000);
    ASSERT_EQ(client.Send("PUT", "/Message/" + Encode(asked) + ".json?auth=" + ana.idToken, message(asked, ana.uid, ana.device, shop)).status, 200);
    {
        auto shopData = admin::OpenShopData(data);
        auto shopPush = admin::OpenShopPush(data, json::object(), shopData->ServerUrl());
        std::ostringstream out, err;
        ASSERT_EQ(admin::RunChatVerb(*shopData, *shopPush, admin::ChatSender{}, {"chat", "reply", ana.uid, "Yes"}, out, err), 0)
            << err.str();
        ASSERT_EQ(admin::RunChatVerb(*shopData, *shopPush, admin::ChatSender{}, {"chat", "show", ana.uid}, out, err), 0);
    }
    auto query = [](const std::string& child, const std::string& value, const std::string& idToken) {
        return "/Message.json?orderBy=" + Encode("\"" + child + "\"") + "&equalTo=" + Encode("\"" + value + "\"") +
               "&auth=" + idToken;
    };
    // Ana's own two halves: the message she sent and the shop's answer.
    auto sent = client.Get(query("data/sender", ana.device, ana.idToken));
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(sent.Json().size(), 1u);
    auto received = client.Get(query("to", ana.device, ana.idToken));
    ASSERT_EQ(received.status, 200) << received.body;
    ASSERT_EQ(received.Json().size(), 1u);
    EXPECT_EQ(received.Json().begin()->value("targetId", ""), ana.uid);

    const std::string forged = push::MakeMessageId(1798876900000000);
    struct Case {
        std::string what, method, target, body;
        int status;
    };
    const std::vector<Case> cases = {
        {"every message", "GET", "/Message.json?auth=" + budi.idToken, "", 401},
        {"every message, shallow", "GET", "/Message.json?shallow=true&auth=" + budi.idToken, "", 401},
        {"the shop's inbox", "GET", query("to", shop, budi.idToken), "", 401},
        {"the shop's answers", "GET", query("data/sender", shop, budi.idToken), "", 401},
        {"Ana's messages by her id", "GET", query("from", ana.uid, budi.idToken), "", 401},
        {"Ana's answers by her id", "GET", query("targetId", ana.uid, budi.idToken), "", 401},
        {"Ana's profile and device token", "GET", "/ProfileData/" + ana.uid + ".json?auth=" + budi.idToken, "", 401},
        {"the shop's device", "GET", "/ShopDevice.json?auth=" + budi.idToken, "", 401},
        {"what the shop has read", "GET", "/ShopChatRead.json?auth=" + budi.idToken, "", 401},
        {"a message in Ana's name", "PUT", "/Message/" + Encode(forged) + ".json?auth=" + budi.idToken,
         message(forged, ana.uid, ana.device, shop), 401},
        {"a message to Ana's device", "PUT", "/Message/" + Encode(forged) + ".json?auth=" + budi.idToken,
         message(forged, budi.uid, budi.device, ana.device), 401},
        {"the shop's answer rewritten", "PATCH", "/Message.json?auth=" + budi.idToken,
         json{{received.Json().begin().key() + "/data/message", "No"}}.dump(), 401},
        {"Ana's message deleted", "DELETE", "/Message/" + Encode(asked) + ".json?auth=" + budi.idToken, "", 401},
        {"the shop's device moved", "PUT", "/ShopDevice/Token.json?auth=" + budi.idToken, "\"" + budi.device + "\"", 401},
        {"a message of his own to the shop", "PUT", "/Message/" + Encode(forged) + ".json?auth=" + budi.idToken,
         message(forged, budi.uid, budi.device, shop), 200},
    };
    for (const auto& c : cases) {
        auto reply = client.Send(c.method, c.target, c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    }
    // Budi's conversation holds his message alone.
    auto his = client.Get(query("data/sender", budi.device, budi.idToken));
    ASSERT_EQ(his.status, 200);
    EXPECT_EQ(his.Json().size(), 1u);
    EXPECT_TRUE(client.Get(query("to", budi.device, budi.idToken)).Json().empty());

    // Nor does a stream show him more than a read would.
    EventStream all(backend.Port(), "/Message.json?auth=" + budi.idToken);
    EXPECT_EQ(all.Status(), 401);
    EventStream inbox(backend.Port(), query("to", shop, budi.idToken));
    EXPECT_EQ(inbox.Status(), 401);
}

} // namespace
} // namespace backend::coretest
