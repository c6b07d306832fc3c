// Event streams over real HTTP: the first put, puts and patches as writes
// happen (also the shop's own writes), cancel when the rules stop allowing
// the read, keep-alive, refusal at connect.

#include "backend/admin/AdminSecret.h"
#include "backend/admin/ShopData.h"
#include "server_test_support.h"

namespace backend::coretest {
namespace {

// The members depend on their order: the directory comes first, the backend needs the rules and
// data paths, and the client needs the backend's port. Destruction runs in reverse, so the backend
// goes before its directory. The one-second keep-alive makes such events turn up within the tests'
// waiting times.
class StreamTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path rules = WriteRules(dir.Path());
    std::filesystem::path data = dir.Path() / "data";
    std::unique_ptr<RunningBackend> backend =
        std::make_unique<RunningBackend>(data, rules, json{{"keepAliveSeconds", 1}});
    HttpClient client{backend->Port()};
};

TEST_F(StreamTest, FirstPutThenChangesRelativeToTheListenedNode) {
    // Written before the stream opens, so that it arrives as the initial put and not as a change.
    client.Put("/open/room.json", R"({"a": 1, "b": {"c": 2}})");
    EventStream stream(backend->Port(), "/open/room.json");
    ASSERT_EQ(stream.Status(), 200);
    EXPECT_NE(stream.Header().find("Content-Type: text/event-stream"), std::string::npos);

    auto first = stream.NextData();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "put");
    EXPECT_EQ(first->data, json::parse(R"({"path": "/", "data": {"a": 1, "b": {"c": 2}}})"));

    // Event paths are relative to the listened node: a write to /open/room/b/c on a stream of
    // /open/room is reported as "/b/c".
    client.Put("/open/room/b/c.json", "3");
    auto put = stream.NextData();
    ASSERT_TRUE(put);
    EXPECT_EQ(put->name, "put");
    EXPECT_EQ(put->data, json::parse(R"({"path": "/b/c", "data": 3})"));

    // The patch is passed on as it was sent: the null that deletes "a" and the deep key "d/e"
    // appear unchanged in the event and are not resolved into a tree.
    client.Send("PATCH", "/open/room.json", R"({"a": null, "d/e": true})");
    auto patch = stream.NextData();
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->name, "patch");
    EXPECT_EQ(patch->data, json::parse(R"({"path": "/", "data": {"a": null, "d/e": true}})"));

    // A write above the listened node arrives as the node's new value.
    client.Put("/open.json", R"({"room": {"z": 0}})");
    auto above = stream.NextData();
    ASSERT_TRUE(above);
    EXPECT_EQ(above->data, json::parse(R"({"path": "/", "data": {"z": 0}})"));

    client.Send("DELETE", "/open/room.json");
    auto removed = stream.NextData();
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->data, json::parse(R"({"path": "/", "data": null})"));

    // A write elsewhere sends nothing (only keep-alives).
    client.Put("/open/other.json", "1");
    // The wait is longer than the keep-alive interval, so at least one keep-alive is due in it;
    // NextData skips those and must still come back empty.
    EXPECT_FALSE(stream.NextData(std::chrono::milliseconds(1500)));
}

TEST_F(StreamTest, TheShopsVerbReachesTheStream) {
    client.Put("/open/order.json", R"({"OrderStatus": 0, "Resi": ""})");
    EventStream stream(backend->Port(), "/open/order.json");
    // Takes the initial put off the stream, so the next event read is the shop's update.
    ASSERT_TRUE(stream.NextData());

    // The verbs go through the admin endpoint while the server holds the data.
    auto shop = admin::OpenShopData(data);
    // Only Resi changes, and the patch event must name that field alone, without the untouched
    // OrderStatus.
    shop->Update("/open/order", json{{"Resi", "JNE123"}});
    auto event = stream.NextData();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->name, "patch");
    EXPECT_EQ(event->data, json::parse(R"({"path": "/", "data": {"Resi": "JNE123"}})"));
    EXPECT_EQ(client.Get("/open/order/Resi.json").Json(), "JNE123");
}

TEST_F(StreamTest, QueryStreamSeesOnlyMatchingChildren) {
    client.Put("/open/items.json", R"({"a": {"score": 1}, "b": {"score": 5}})");
    // The decoded query is orderBy="score" and equalTo=5, so of the two stored children only b is
    // in the first put.
    EventStream stream(backend->Port(), "/open/items.json?orderBy=%22score%22&equalTo=5");
    auto first = stream.NextData();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data, json::parse(R"({"path": "/", "data": {"b": {"score": 5}}})"));

    client.Put("/open/items/c.json", R"({"score": 5})");
    auto added = stream.NextData();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->data, json::parse(R"({"path": "/c", "data": {"score": 5}})"));

    // The write sets b's score to 2, which takes b out of the query. The event therefore removes
    // the whole child, with path "/b" and null, instead of reporting "/b/score".
    client.Put("/open/items/b/score.json", "2");
    auto left = stream.NextData();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->data, json::parse(R"({"path": "/b", "data": null})"));
}

TEST_F(StreamTest, CancelWhenTheRulesNoLongerAllowTheRead) {
    client.Put("/guarded/a.json", R"({"visible": true, "text": "hi"})");
    EventStream stream(backend->Port(), "/guarded/a.json");
    ASSERT_EQ(stream.Status(), 200);
    ASSERT_TRUE(stream.NextData());

    // The read rule for guarded nodes looks at the node's own "visible" child, so this write
    // withdraws the stream's permission while the write itself is allowed.
    client.Put("/guarded/a/visible.json", "false");
    auto event = stream.NextData();
    ASSERT_TRUE(event);
    // The change itself may come first; the stream then ends with cancel.
    if (event->name == "put") event = stream.NextData();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->name, "cancel");
    // The cancel event is not enough; the server must also close the connection.
    EXPECT_TRUE(stream.Ended());
}

TEST_F(StreamTest, RefusedAtConnectWithTheErrorReply) {
    // No token is sent, and the rule for a user's node requires one. The refusal is an ordinary
    // HTTP reply, so its body is read with Rest and not as events.
    EventStream denied(backend->Port(), "/users/someone.json");
    EXPECT_EQ(denied.Status(), 401);
    EXPECT_NE(denied.Rest(std::chrono::milliseconds(500)).find("Permission denied"), std::string::npos);
    // Anyone may read /open, so this 401 comes from the token: an unreadable one is refused even
    // where none is needed.
    EventStream badToken(backend->Port(), "/open.json?auth=garbage");
    EXPECT_EQ(badToken.Status(), 401);
    EXPECT_NE(badToken.Rest(std::chrono::milliseconds(500)).find("Could not parse auth token."), std::string::npos);
}

TEST_F(StreamTest, StopEndsOpenStreams) {
    EventStream stream(backend->Port(), "/open.json");
    ASSERT_TRUE(stream.NextData());
    // Ended tells a closed connection from mere silence, so a server that just stopped sending
    // would fail here.
    backend->Stop();
    EXPECT_TRUE(stream.Ended());
}

TEST(AdminEndpointTest, RefusesAWrongSecret) {
    TempDir dir;
    RunningBackend backend(dir.Path() / "data", WriteRules(dir.Path()));
    auto url = "http://127.0.0.1:" + std::to_string(backend.Port());
    // Connecting sits outside the EXPECT_THROW, so the refusal has to come from the first write
    // and not from this call.
    auto wrong = admin::ConnectShopData(url, std::string(64, '0'));
    EXPECT_THROW(wrong->Set("/elsewhere", 1), admin::ShopDataError);
    // The secret is read from the data directory of the running backend, so the backend has to be
    // started first.
    auto right = admin::ConnectShopData(url, admin::ReadSecret(dir.Path() / "data"));
    right->Set("/elsewhere", 1); // the shop writes where no rule lets a client
    EXPECT_EQ(right->Read("/elsewhere"), 1);
    HttpClient client(backend.Port());
    // The test rules do not mention /elsewhere, so a client without the secret is refused the
    // value that the shop has just read.
    EXPECT_EQ(client.Get("/elsewhere.json").status, 401);
}

} // namespace
} // namespace backend::coretest
