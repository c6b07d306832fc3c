// The shipped rules file over real HTTP with real ID tokens: the requests
// the shop's client makes, allowed and refused.

#include "server_test_support.h"

namespace backend::coretest {
namespace {

TEST(ShopRulesOverHttpTest, AllowedAndRefusedRequests) {
    TempDir dir;
    RunningBackend backend(dir.Path() / "data", std::string(DUNMAREL_SOURCE_DIR) + "/config/database.rules.json");
    HttpClient client(backend.Port());
    auto [alice, a] = SignUp(client, "alice@example.com");
    auto [bob, b] = SignUp(client, "bob@example.com");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    auto order = [](const std::string& id, const std::string& user, int status, const std::string& resi) {
        return json{{"OrderStatus", status}, {"OrderId", id}, {"UserId", user}, {"Resi", resi}}.dump();
    };
    json negativeCostOrder = json::parse(order("o5", alice, 0, ""));
    negativeCostOrder["CourierCost"] = -5000000;
    const std::string negativeCost = negativeCostOrder.dump();
    const std::string shop =
        client.Send("POST", "/v1/projects/p/namespaces/firebase:fetch?key=local-api-key", "{}").Json()["entries"].value("server_messenger_token", "");
    auto message = [&shop](const std::string& id, const std::string& from) {
        return json{{"MessageId", id}, {"data", {{"message", "Halo"}, {"sender", "s"}}}, {"to", shop}, {"from", from}}
            .dump();
    };
    auto q = [](const std::string& uid) { return "orderBy=%22UserId%22&equalTo=%22" + uid + "%22"; };

    struct Case {
        std::string what, method, target, body;
        int status;
    };
    const std::vector<Case> cases = {
        {"catalogue, signed out", "GET", "/ShopItemData.json", "", 200},
        {"catalogue write", "PUT", "/ShopItemData/x.json?auth=" + a, R"({"ItemId": "x"})", 401},
        {"own cart", "PUT", "/Cart/c1.json?auth=" + a, json{{"CartId", "c1"}, {"UserId", alice}}.dump(), 200},
        {"all carts, signed in", "GET", "/Cart.json?auth=" + b, "", 200},
        {"all carts, signed out", "GET", "/Cart.json", "", 401},
        {"another's cart", "PUT", "/Cart/c1.json?auth=" + b, json{{"CartId", "c1"}, {"UserId", bob}}.dump(), 401},
        {"cart without its id", "PUT", "/Cart/c2.json?auth=" + b, json{{"UserId", bob}}.dump(), 401},
        {"own profile", "PUT", "/ProfileData/" + alice + ".json?auth=" + a, R"({"Name": "A"})", 200},
        {"another's profile", "GET", "/ProfileData/" + alice + ".json?auth=" + b, "", 401},
        {"new order, waiting", "PUT", "/OrderData/o1.json?auth=" + a, order("o1", alice, 0, ""), 200},
        // A retry whose first reply was lost: the order stands as sent.
        {"the same new order again", "PUT", "/OrderData/o1.json?auth=" + a, order("o1", alice, 0, ""), 200},
        {"the same order, changed", "PUT", "/OrderData/o1.json?auth=" + a, order("o1", alice, 1, ""), 401},
        {"the same order again by another", "PUT", "/OrderData/o1.json?auth=" + b, order("o1", alice, 0, ""), 401},
        {"the same order again, signed out", "PUT", "/OrderData/o1.json", order("o1", alice, 0, ""), 401},
        {"new order in state 2", "PUT", "/OrderData/o2.json?auth=" + a, order("o2", alice, 2, ""), 401},
        {"new order with a waybill", "PUT", "/OrderData/o3.json?auth=" + a, order("o3", alice, 0, "JNE1"), 401},
        {"order for another", "PUT", "/OrderData/o4.json?auth=" + b, order("o4", alice, 0, ""), 401},
        {"own orders by query", "GET", "/OrderData.json?" + q(alice) + "&auth=" + a, "", 200},
        {"another's orders by query", "GET", "/OrderData.json?" + q(alice) + "&auth=" + b, "", 401},
        {"all orders", "GET", "/OrderData.json?auth=" + a, "", 401},
        {"delete another's order", "DELETE", "/OrderData/o1.json?auth=" + b, "", 401},
        {"order at a courier cost of -5,000,000", "PUT", "/OrderData/o5.json?auth=" + a,
         negativeCost, 401},
        {"chat message", "PUT", "/Message/m1.json?auth=" + b, message("m1", bob), 200},
        {"chat message sent again", "PUT", "/Message/m1.json?auth=" + b, message("m1", bob), 200},
        {"chat message rewritten", "PUT", "/Message/m1.json?auth=" + b,
         [&] {
             json changed = json::parse(message("m1", bob));
             changed["data"]["message"] = "Lain";
             return changed.dump();
         }(),
         401},
        {"chat message in another's name", "PUT", "/Message/m2.json?auth=" + b, message("m2", alice), 401},
        {"chat message deleted", "DELETE", "/Message/m1.json?auth=" + b, "", 401},
        {"every chat deleted", "DELETE", "/Message.json?auth=" + b, "", 401},
        {"chat by sender", "GET", "/Message.json?orderBy=%22data%2Fsender%22&equalTo=%22s%22&auth=" + a, "", 200},
        {"chat, signed out", "PUT", "/Message/m2.json", R"({"to": "t"})", 401},
        {"delete own waiting order", "DELETE", "/OrderData/o1.json?auth=" + a, "", 200},
    };
    for (const auto& c : cases) {
        auto reply = client.Send(c.method, c.target, c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    }
    EXPECT_EQ(client.Get("/OrderData.json?" + q(alice) + "&auth=" + a).Json(), json::object());
    EXPECT_EQ(client.Get("/Cart/c1/UserId.json?auth=" + b).Json(), alice);
}

} // namespace
} // namespace backend::coretest
