// The shop's verbs against a running server: a customer's open stream of
// their orders (the query the client listens with, under the shop's own
// access rules) gets each change the verb makes, once it is durable.

#include <sstream>

#include "backend/admin/ShopData.h"
#include "backend/admin/ShopVerbs.h"
#include "server_test_support.h"

namespace backend::coretest {
namespace {

class VerbsOnStreams : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path data = dir.Path() / "data";
    std::unique_ptr<RunningBackend> backend =
        std::make_unique<RunningBackend>(data, std::filesystem::path(DUNMAREL_SOURCE_DIR) / "config/database.rules.json");
    HttpClient client{backend->Port()};

    int Verb(std::vector<std::string> args) {
        auto shop = admin::OpenShopData(data);
        std::ostringstream out, err;
        int code = admin::RunShopVerb(*shop, args, out, err);
        EXPECT_EQ(err.str(), "");
        return code;
    }
};

TEST_F(VerbsOnStreams, StatusAndWaybillReachTheCustomersOrderStream) {
    auto [uid, token] = SignUp(client, "sari@example.com");
    // The customer places an order as the client does: waiting, no waybill.
    auto placed = client.Put("/OrderData/Order7.json?auth=" + token,
                             json{{"OrderId", "Order7"}, {"UserId", uid}, {"OrderStatus", 0}, {"Resi", ""}}.dump());
    ASSERT_EQ(placed.status, 200) << placed.body;

    EventStream stream(backend->Port(), "/OrderData.json?orderBy=" + Encode("\"UserId\"") + "&equalTo=" + Encode("\"" + uid + "\"") +
                                            "&auth=" + token);
    ASSERT_EQ(stream.Status(), 200) << stream.Header();
    auto first = stream.NextData();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data["data"]["Order7"]["OrderStatus"], 0);

    // Named or numbered, the state is the same one.
    // A query's stream puts the whole changed child.
    EXPECT_EQ(Verb({"order", "Order7", "status", "2"}), 0);
    auto moved = stream.NextData();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->name, "put");
    EXPECT_EQ(moved->data, (json{{"path", "/Order7"}, {"data", {{"OrderId", "Order7"}, {"OrderStatus", 2}, {"Resi", ""}, {"UserId", uid}}}}));

    EXPECT_EQ(Verb({"order", "Order7", "resi", "JNE0042"}), 0);
    auto waybill = stream.NextData();
    ASSERT_TRUE(waybill);
    EXPECT_EQ(waybill->data["path"], "/Order7");
    EXPECT_EQ(waybill->data["data"]["Resi"], "JNE0042");
    EXPECT_EQ(waybill->data["data"]["OrderStatus"], 2);

    EXPECT_EQ(Verb({"order", "Order7", "status", "completed"}), 0);
    auto completed = stream.NextData();
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->data["data"]["OrderStatus"], 3);
    EXPECT_EQ(completed->data["data"]["Resi"], "JNE0042");
}

} // namespace
} // namespace backend::coretest
