// The database's socket protocol through the running server: the WebSocket
// upgrade at /.ws, one tree with REST and event streams, signed-in rules,
// on-disconnect writes when a client drops, durability across a restart.

#include <thread>

#include <gtest/gtest.h>

#include "server_test_support.h"
#include "socket_test_support.h"

namespace backend::coretest {
namespace {

using sockettest::SocketClient;

class ServerSocketTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path rules = WriteRules(dir.Path());
    std::unique_ptr<RunningBackend> backend = std::make_unique<RunningBackend>(dir.Path() / "data", rules);
};

TEST_F(ServerSocketTest, SocketsRestAndEventStreamsShareOneTree) {
    SocketClient socket(backend->Port());
    ASSERT_EQ(socket.hello["d"]["t"], "h");
    EXPECT_EQ(socket.hello["d"]["d"]["h"], "127.0.0.1:" + std::to_string(backend->Port()));

    ASSERT_EQ(socket.Call("q", {{"p", "/open/room"}, {"h", ""}})["s"], "ok");
    auto first = socket.NextData();
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["b"]["d"], nullptr);

    // A REST write reaches the socket listener...
    HttpClient rest(backend->Port());
    ASSERT_EQ(rest.Put("/open/room/t.json", "1").status, 200);
    auto pushed = socket.NextData();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(*pushed, (json{{"a", "d"}, {"b", {{"p", "open/room/t"}, {"d", 1}}}}));

    // ...and a socket write reaches an event stream and a REST read.
    EventStream stream(backend->Port(), "/open/room.json");
    ASSERT_EQ(stream.Status(), 200);
    ASSERT_TRUE(stream.NextData()); // the first put
    ASSERT_EQ(socket.Call("m", {{"p", "/open/room"}, {"d", {{"u", "v"}, {"t", 2}}}})["s"], "ok");
    auto event = stream.NextData();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->name, "patch");
    EXPECT_EQ(event->data, (json{{"path", "/"}, {"data", {{"t", 2}, {"u", "v"}}}}));
    EXPECT_EQ(rest.Get("/open/room.json").Json(), (json{{"t", 2}, {"u", "v"}}));

    // Without an upgrade the path is refused plainly.
    Reply plain = rest.Get("/.ws?v=5&ns=demo");
    EXPECT_EQ(plain.status, 400);
    EXPECT_NE(plain.Error().find("WebSocket"), std::string::npos);
}

TEST_F(ServerSocketTest, ASignedInSocketWritesItsOwnNodeOnly) {
    HttpClient rest(backend->Port());
    auto [uid, token] = SignUp(rest, "socket@example.com");
    SocketClient socket(backend->Port());
    EXPECT_EQ(socket.Call("p", {{"p", "/users/" + uid}, {"d", {{"name", "me"}}}})["s"], "permission_denied");
    auto auth = socket.Call("auth", {{"cred", token}});
    ASSERT_EQ(auth["s"], "ok");
    EXPECT_EQ(auth["d"]["auth"]["uid"], uid);
    EXPECT_EQ(socket.Call("p", {{"p", "/users/" + uid}, {"d", {{"name", "me"}}}})["s"], "ok");
    EXPECT_EQ(socket.Call("p", {{"p", "/users/someone-else"}, {"d", 1}})["s"], "permission_denied");
    EXPECT_EQ(socket.Call("auth", {{"cred", token + "x"}})["s"], "invalid_token");
}

TEST_F(ServerSocketTest, ADroppedClientsOnDisconnectWritesAreMadeAndKept) {
    {
        SocketClient socket(backend->Port());
        ASSERT_EQ(socket.Call("p", {{"p", "/open/presence"}, {"d", {{"online", true}}}})["s"], "ok");
        ASSERT_EQ(socket.Call("o", {{"p", "/open/presence/online"}, {"d", false}})["s"], "ok");
        socket.Cut();
    }
    HttpClient rest(backend->Port());
    json seen;
    for (int i = 0; i < 200; ++i) {
        seen = rest.Get("/open/presence.json").Json();
        if (seen == json{{"online", false}}) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seen, (json{{"online", false}}));

    // What a socket write was acknowledged for is there after a restart.
    {
        SocketClient socket(backend->Port());
        ASSERT_EQ(socket.Call("p", {{"p", "/open/kept"}, {"d", "yes"}})["s"], "ok");
    }
    backend->Stop();
    backend = std::make_unique<RunningBackend>(dir.Path() / "data", rules);
    SocketClient again(backend->Port());
    EXPECT_EQ(again.Call("g", {{"p", "/open/kept"}, {"q", json::object()}})["d"], "yes");
}

} // namespace
} // namespace backend::coretest
