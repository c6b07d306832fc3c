// The backend's own time, from the clock its options hand it: a test that
// moves a ManualClock sees tokens expire, keep-alives go out and timestamps
// written by that clock, never by the wall clock.

#include "server_test_support.h"

namespace backend::coretest {
namespace {

// With the clock standing still neither a keep-alive nor a token's expiry
// happens however long the test waits; both follow at once when it moves.
class BackendClockTest : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'700'000'000'123);
    RunningBackend backend{dir.Path() / "data", WriteRules(dir.Path()), json{{"keepAliveSeconds", 1}}, clock};
    HttpClient client{backend.Port()};
};

TEST_F(BackendClockTest, KeepAlivesFollowTheBackendClockNotTheWallClock) {
    EventStream stream(backend.Port(), "/open.json");
    ASSERT_TRUE(stream.NextData());
    // Two wall seconds pass (the server ticks every one), the backend's time does not.
    EXPECT_FALSE(stream.Next(std::chrono::milliseconds(2500)));
    clock->Advance(std::chrono::seconds(1));
    auto event = stream.Next(std::chrono::seconds(10));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->name, "keep-alive");
    EXPECT_TRUE(event->data.is_null());
}

TEST_F(BackendClockTest, AStreamIsRevokedWhenItsTokenExpiresByTheBackendClock) {
    auto [uid, token] = SignUp(client, "clock@example.com");
    ASSERT_FALSE(token.empty());
    EventStream stream(backend.Port(), "/users/" + uid + ".json?auth=" + token);
    ASSERT_EQ(stream.Status(), 200);
    ASSERT_TRUE(stream.NextData());
    clock->Advance(std::chrono::seconds(3600 - 2));
    EXPECT_EQ(client.Get("/users/" + uid + ".json?auth=" + token).status, 200) << "two seconds of life left";
    clock->Advance(std::chrono::seconds(2));
    auto event = stream.NextData(std::chrono::seconds(10));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->name, "auth_revoked");
    EXPECT_TRUE(stream.Ended());
    auto refused = client.Get("/users/" + uid + ".json?auth=" + token);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.Error(), "Auth token is expired");
}

TEST_F(BackendClockTest, ServerTimestampsIdsAndStoredFilesCarryTheBackendsTime) {
    const std::int64_t now = clock->NowMs();
    client.Put("/open/stamp.json", R"({".sv": "timestamp"})");
    EXPECT_EQ(client.Get("/open/stamp.json").Json(), now);

    auto [uid, token] = SignUp(client, "stamps@example.com");
    auto id = client.Send("GET", "/functions/GenerateId?text=Cart", "", {{"Authorization", "Bearer " + token}});
    ASSERT_EQ(id.status, 200) << id.body;
    EXPECT_EQ(id.Json()["CreatedOn"], now);

    auto stored = client.Send("POST", "/v0/b/dunmarel-local.appspot.com/o?uploadType=media&name=" + uid + "%2Fnote.txt", "hello",
                              {{"Authorization", "Firebase " + token}, {"Content-Type", "text/plain"}});
    ASSERT_EQ(stored.status, 200) << stored.body;
    EXPECT_EQ(stored.Json()["timeCreated"], "2023-11-14T22:13:20.123Z");
}

} // namespace
} // namespace backend::coretest
