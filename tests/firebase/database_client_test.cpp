/*
 * Runs DatabaseClient against a local backend with its own rules, and then against small loopback
 * servers that send broken, refusing or revoking replies. In the fixture two signed-in clients
 * share one scene, so one can write what the other's listener must hear. Heard collects what a
 * listener reports, and the tests run frames through Await, RunUntil or RunFor before they judge
 * it. Where the reopening delay of a stream matters, some tests replace the client's clock, so
 * that seconds of back-off pass within a few frames.
 */
#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "firebase/FirebaseError.h"
#include "firebase/auth/AuthClient.h"
#include "firebase/database/DatabaseClient.h"
#include "tests/firebase/FirebaseTestRun.h"
#include "tests/platform/LoopbackServer.h"
#include "tests/support/PumpUntil.h"

using engine::json::Json;
using firebase::ErrorCode;
using firebase::auth::AuthClient;
using firebase::database::DatabaseClient;
using firebase::database::DatabaseQuery;
using firebase::database::DataSnapshot;
using firebase::database::NodeListener;
using namespace firebasetest;

namespace {

// CodeOf and Failure::Code are compared as plain ints, so the enum is cast once here.
int Code(ErrorCode code) { return static_cast<int>(code); }

// What one listener heard, in order: "added:m1={...}", "removed:m1", "value:{...}".
struct Heard {
    std::vector<std::string> events;
    std::vector<engine::Failure> failures;
    int values = 0;

    // The callbacks hold this, so a Heard must not be copied or moved once attached. The tests
    // attach right after Listen, before another frame runs, so that the first value is not missed.
    void Attach(NodeListener& listener) {
        listener.OnChildAdded.AddListener([this](const DataSnapshot& s) { events.push_back("added:" + Line(s)); });
        listener.OnChildChanged.AddListener([this](const DataSnapshot& s) { events.push_back("changed:" + Line(s)); });
        listener.OnChildRemoved.AddListener([this](const DataSnapshot& s) { events.push_back("removed:" + Line(s)); });
        // Values are only counted; their content is not kept. The events list therefore holds
        // child events alone.
        listener.OnValue.AddListener([this](const DataSnapshot&) { ++values; });
        listener.OnFailure.AddListener([this](const engine::Failure& f) { failures.push_back(f); });
    }
    // The dump has no spaces, which gives lines such as m0={"n":0}.
    static std::string Line(const DataSnapshot& s) { return s.Key() + "=" + s.Value().dump(); }
};

// SceneRun is a base class, so its Scene exists before the members that take it. The members are
// built in the order written: the server first, then the accounts, then the database clients that
// hold pointers to them. Destruction runs the other way round, so that order must be kept.
class DatabaseAgainstBackend : public ::testing::Test, protected SceneRun {
protected:
    // Rules of their own: a node any signed-in client may change and remove
    // (Notes), and owner-only carts and orders.
    LocalBackend Server{{{"rulesFile", std::string(DUNMAREL_SOURCE_DIR) + "/tests/firebase/client_test.rules.json"}}};
    AuthClient AuthA{Server.Config(), Scene, ""};
    AuthClient AuthB{Server.Config(), Scene, ""};
    DatabaseClient A{Server.Config(), Scene, &AuthA};
    DatabaseClient B{Server.Config(), Scene, &AuthB}; // a second client
    std::shared_ptr<engine::MemoryLogSink> Log = std::make_shared<engine::MemoryLogSink>();

    void SetUp() override {
        engine::Debug::AddSink(Log);
        // Two accounts give two different user ids, which the owner rules need. A failed ASSERT
        // here makes gtest skip the test body.
        ASSERT_TRUE(Await(AuthA.SignUp("a@example.com", "secret1")).IsCompletedSuccessfully());
        ASSERT_TRUE(Await(AuthB.SignUp("b@example.com", "secret1")).IsCompletedSuccessfully());
    }
    // The sink is added for one test at a time; left in place, it would go on collecting the lines
    // of later tests.
    void TearDown() override { engine::Debug::RemoveSink(Log); }

    std::string UidA() const { return AuthA.CurrentUser()->Uid; }
    std::string UidB() const { return AuthB.CurrentUser()->Uid; }

    // An ASSERT inside a helper leaves only the helper. The test itself goes on after a failed
    // write, with the failure recorded.
    void Write(DatabaseClient& client, const std::string& path, const Json& value) {
        auto task = Await(client.Set(path, value));
        ASSERT_TRUE(task.IsCompletedSuccessfully()) << path << ": " << MessageOf(task);
    }
    // A failed read is recorded and gives an empty snapshot, so callers can go on without asking
    // for the result of a failed task.
    DataSnapshot Read(DatabaseClient& client, const std::string& path) {
        auto task = Await(client.Get(path));
        EXPECT_TRUE(task.IsCompletedSuccessfully()) << path << ": " << MessageOf(task);
        return task.IsCompletedSuccessfully() ? task.Result() : DataSnapshot();
    }
    // UserId is the field the order queries filter by, and the one by which the rules tell an
    // owner.
    Json Order(const std::string& id, const std::string& user) {
        return {{"OrderId", id}, {"UserId", user}, {"OrderStatus", 0}, {"Resi", ""}};
    }
};

TEST_F(DatabaseAgainstBackend, WritesReplaceTheWholeValueAndReadsGiveKeyAndJson) {
    Write(A, "Cart/c1", {{"CartId", "c1"}, {"UserId", UidA()}, {"Lines", Json::array({1, 2})}});
    // Slashes at both ends name the same node, as the read of Cart/c1 below shows.
    Write(A, "/Cart/c1/", {{"CartId", "c1"}, {"UserId", UidA()}}); // the whole value again: Lines goes
    DataSnapshot cart = Read(A, "Cart/c1");
    EXPECT_EQ(cart.Key(), "c1");
    EXPECT_EQ(cart.Value(), Json({{"CartId", "c1"}, {"UserId", UidA()}}));

    // A node that is not there is no failure: the read completes, keeps the last path segment as
    // its key and has empty raw text.
    DataSnapshot missing = Read(A, "Cart/none");
    EXPECT_EQ(missing.Key(), "none");
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.RawJson(), "");

    ASSERT_TRUE(Await(A.Remove("Cart/c1")).IsCompletedSuccessfully());
    EXPECT_FALSE(Read(A, "Cart/c1").Exists());

    // Push-service ids carry ":" and "%": each segment is encoded.
    const std::string id = "0:1579970411599831%8e9256aef9fd7ecd";
    Write(A, "Notes/" + id, {{"Id", id}});
    DataSnapshot node = Read(B, "Notes");
    // One child, not several nested ones, and its key comes back in its plain form.
    ASSERT_EQ(node.ChildrenCount(), 1u);
    EXPECT_EQ(node.Children()[0].Key(), id);

    // Text that is not JSON never leaves the client.
    EXPECT_EQ(CodeOf(Await(A.SetRawJson("Notes/x", "{\"half\":"))), Code(ErrorCode::Failure));
}

TEST_F(DatabaseAgainstBackend, QueriesByChildAndRefusalsCarryTheirCodes) {
    Write(A, "OrderData/o1", Order("o1", UidA()));
    Write(A, "OrderData/o2", Order("o2", UidA()));
    Write(B, "OrderData/o3", Order("o3", UidB()));
    // The rules let this query through although the same client may not read OrderData as a whole,
    // as checked further down. The filter on the client's own id makes the difference.
    auto mine = Await(A.Query("OrderData", {"UserId", UidA()}));
    ASSERT_TRUE(mine.IsCompletedSuccessfully()) << MessageOf(mine);
    EXPECT_EQ(mine.Result().Key(), "OrderData");
    std::vector<std::string> ids;
    for (auto& child : mine.Result().Children()) ids.push_back(child.Key());
    // Sorted first, so the check does not depend on the order in which the matches come back.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"o1", "o2"}));

    Write(A, "Notes/m1", {{"to", "tokenX"}, {"data", {{"sender", "tokenY"}}}});
    // The child to compare may lie deeper: "data/sender" looks two levels below each note.
    auto bySender = Await(A.Query("Notes", {"data/sender", "tokenY"}));
    ASSERT_TRUE(bySender.IsCompletedSuccessfully()) << MessageOf(bySender);
    EXPECT_EQ(bySender.Result().ChildrenCount(), 1u);
    // No match is a completed query with no children, not a failure.
    auto none = Await(A.Query("Notes", {"to", "nobody"}));
    ASSERT_TRUE(none.IsCompletedSuccessfully());
    EXPECT_EQ(none.Result().ChildrenCount(), 0u);

    // The rules: another user's orders, the whole order node, a signed-out read.
    EXPECT_EQ(CodeOf(Await(A.Query("OrderData", {"UserId", UidB()}))), Code(ErrorCode::OperationNotAllowed));
    EXPECT_EQ(CodeOf(Await(A.Get("OrderData"))), Code(ErrorCode::OperationNotAllowed));
    // The cart is new, but it names B as its user, so A may not create it.
    EXPECT_EQ(CodeOf(Await(A.Set("Cart/c9", {{"CartId", "c9"}, {"UserId", UidB()}}))),
              Code(ErrorCode::OperationNotAllowed));
    AuthA.SignOut();
    auto signedOut = Await(A.Get("Cart"));
    EXPECT_EQ(CodeOf(signedOut), Code(ErrorCode::OperationNotAllowed));
    EXPECT_NE(MessageOf(signedOut).find("Permission denied"), std::string::npos) << MessageOf(signedOut);
    EXPECT_EQ(MessageOf(signedOut).find("auth="), std::string::npos); // no address with a token in messages
}

TEST_F(DatabaseAgainstBackend, ChildObjectsAreHandedOverAsTheyArriveOrLeftToGet) {
    Write(A, "Notes", {{"m2", {{"to", "x"}}}, {"m1", {{"to", "y"}, {"data", {{"sender", "z"}}}}}});
    // Each text is parsed by itself, which shows that it is a complete JSON value, and dumped
    // again so that the spacing of the reply does not matter. Returning true asks for the next
    // child.
    auto readChildren = [&](const std::string& path, std::vector<std::string>& seen) {
        seen.clear();
        return Await(A.ReadChildObjects(path, [&](std::string_view key, std::string_view text) {
            seen.push_back(std::string(key) + "=" + Json::parse(text).dump());
            return true;
        }));
    };
    std::vector<std::string> seen;
    auto notes = readChildren("Notes", seen);
    ASSERT_TRUE(notes.IsCompletedSuccessfully()) << MessageOf(notes);
    // True means that the whole node was read through the callback; false means that the caller
    // has to fall back on Get.
    EXPECT_TRUE(notes.Result());
    // The children arrive as m1, m2 although m2 was written first.
    EXPECT_EQ(seen, (std::vector<std::string>{R"(m1={"data":{"sender":"z"},"to":"y"})", R"(m2={"to":"x"})"}));
    auto missing = readChildren("Notes/none", seen);
    ASSERT_TRUE(missing.IsCompletedSuccessfully());
    EXPECT_TRUE(missing.Result());
    EXPECT_TRUE(seen.empty());
    // A child that is no object: what came before it was handed over, the rest is left to Get.
    Write(A, "Notes/m3", 5);
    Write(A, "Notes/m4", {{"to", "w"}});
    auto mixed = readChildren("Notes", seen);
    ASSERT_TRUE(mixed.IsCompletedSuccessfully());
    EXPECT_FALSE(mixed.Result());
    EXPECT_EQ(seen.size(), 2u);
    // A refusal of the rules fails as Get's does.
    AuthA.SignOut();
    auto refused = readChildren("Cart", seen);
    auto refusedGet = Await(A.Get("Cart"));
    EXPECT_EQ(CodeOf(refused), Code(ErrorCode::OperationNotAllowed));
    EXPECT_EQ(MessageOf(refused), MessageOf(refusedGet));
}

TEST_F(DatabaseAgainstBackend, AListenerHearsChangesAndRemovalsMadeByAnotherClient) {
    Write(B, "Notes/m0", {{"n", 0}});
    auto listener = A.Listen("Notes");
    Heard heard;
    heard.Attach(*listener);
    // The child events of a value come before its OnValue call, so m0 is already in the list when
    // the count reaches 1.
    ASSERT_TRUE(RunUntil([&] { return heard.values == 1; })); // the first full value
    EXPECT_EQ(heard.events, (std::vector<std::string>{R"(added:m0={"n":0})"}));
    heard.events.clear();

    Write(B, "Notes/m1", {{"n", 1}, {"data", {{"sender", "s"}}}});
    Write(B, "Notes/m1/data/sender", "t"); // deep inside a child: the child's whole value changes
    Write(B, "Notes/m0", {{"n", 0}});      // the same value: nothing
    ASSERT_TRUE(Await(B.Remove("Notes/m1")).IsCompletedSuccessfully());
    // Four writes make three events, because the repeated m0 is silent. The short run afterwards
    // leaves time for a surplus event to show up.
    ASSERT_TRUE(RunUntil([&] { return heard.events.size() == 3; }));
    RunFor(0.1);
    EXPECT_EQ(heard.events, (std::vector<std::string>{R"(added:m1={"data":{"sender":"s"},"n":1})",
                                                      R"(changed:m1={"data":{"sender":"t"},"n":1})",
                                                      R"(removed:m1={"data":{"sender":"t"},"n":1})"}));

    // A second listener of the node shares the stream and hears the current value next frame.
    auto second = A.Listen("/Notes/");
    Heard heardSecond;
    heardSecond.Attach(*second);
    // "Notes" and "/Notes/" count as the same node, so no second stream is opened.
    EXPECT_EQ(A.StreamCount(), 1u);
    EXPECT_EQ(heardSecond.values, 0);
    ASSERT_TRUE(RunUntil([&] { return heardSecond.values == 1; }));

    listener->Stop();
    EXPECT_FALSE(listener->IsActive());
    // The second listener still needs the stream, so stopping the first must leave it open.
    EXPECT_EQ(A.StreamCount(), 1u);
    second.reset(); // dropping the last listener closes the stream
    EXPECT_EQ(A.StreamCount(), 0u);
    Write(B, "Notes/m2", {{"n", 2}});
    RunFor(0.1);
    EXPECT_EQ(heard.events.size(), 3u);
    // The late listener got its value without an "added" event for m0, which was there before it,
    // and the write of m2 came after the stream had closed.
    EXPECT_TRUE(heardSecond.events.empty());
}

TEST_F(DatabaseAgainstBackend, AQueryListenerFollowsOnlyItsMatches) {
    auto listener = A.Listen("OrderData", {"UserId", UidA()});
    Heard heard;
    heard.Attach(*listener);
    // There are no orders yet, and the first value still arrives; without it the test could not
    // tell when the stream is ready.
    ASSERT_TRUE(RunUntil([&] { return heard.values == 1; })) << Log->Lines().size();
    // The foreign order is written first, so if it leaked through the filter it would arrive ahead
    // of o1 and fail the check below.
    Write(B, "OrderData/o9", Order("o9", UidB()));
    Write(A, "OrderData/o1", Order("o1", UidA()));
    ASSERT_TRUE(RunUntil([&] { return heard.events.size() == 1; }));
    RunFor(0.1);
    EXPECT_EQ(heard.events.size(), 1u);
    // rfind with position 0 only looks at the start, which makes this a test for the prefix.
    EXPECT_EQ(heard.events[0].rfind("added:o1=", 0), 0u) << heard.events[0];
    EXPECT_TRUE(heard.failures.empty());
}

TEST_F(DatabaseAgainstBackend, ADroppedStreamReconnectsWithBackoffWithoutReplayingWhatWasSeen) {
    Write(B, "Notes/m0", {{"n", 0}});
    Write(B, "Notes/m1", {{"n", 1}});
    auto listener = A.Listen("Notes");
    Heard heard;
    heard.Attach(*listener);
    ASSERT_TRUE(RunUntil([&] { return heard.values == 1; }));
    heard.events.clear();

    Server.Stop();
    // Down for a while: the stream tries again after 1 s, then 2 s.
    ASSERT_TRUE(RunUntil([&] { return LogHas(*Log, "reopens in 2 s"); }, 10)) << [&] {
        std::string all;
        for (auto& l : Log->Lines()) all += l.Text + "\n";
        return all;
    }();
    EXPECT_TRUE(LogHas(*Log, "The stream of Notes ended"));
    EXPECT_TRUE(LogHas(*Log, "reopens in 1 s"));
    EXPECT_FALSE(LogHas(*Log, "reopens in 4 s"));
    Server.Restart(); // the same port and data
    Write(B, "Notes/m1", {{"n", 11}}); // changed while A was away
    Write(B, "Notes/m2", {{"n", 2}});
    // The client compares the node it gets after reopening with the one it held: m0 is the same
    // and stays silent, m1 differs and m2 is new.
    ASSERT_TRUE(RunUntil([&] { return heard.events.size() >= 2; }, 10));
    RunFor(0.2);
    // The two writes race the reopening, so each may be in the first value or come as a later
    // event. Sorting removes that difference.
    std::sort(heard.events.begin(), heard.events.end());
    EXPECT_EQ(heard.events, (std::vector<std::string>{R"(added:m2={"n":2})", R"(changed:m1={"n":11})"}));

    // Working again.
    heard.events.clear();
    // The removal carries the value of m0 from before the break, so the node held was kept through
    // the reconnect.
    ASSERT_TRUE(Await(B.Remove("Notes/m0")).IsCompletedSuccessfully());
    ASSERT_TRUE(RunUntil([&] { return heard.events.size() == 1; }));
    EXPECT_EQ(heard.events[0], R"(removed:m0={"n":0})");
    EXPECT_TRUE(heard.failures.empty());
}

TEST_F(DatabaseAgainstBackend, AListenerTheRulesRefuseReportsTheFailureAndStops) {
    AuthA.SignOut();
    auto listener = A.Listen("Cart");
    Heard heard;
    heard.Attach(*listener);
    // A refusal by the rules is final, unlike a dropped connection: the failure is reported once,
    // the listener turns inactive and its stream is closed instead of being tried again.
    ASSERT_TRUE(RunUntil([&] { return !heard.failures.empty(); }));
    EXPECT_EQ(heard.failures[0].Code, Code(ErrorCode::OperationNotAllowed));
    EXPECT_FALSE(listener->IsActive());
    EXPECT_EQ(A.StreamCount(), 0u);
}

// --- servers that misbehave ---------------------------------------------------

firebase::FirebaseConfig ConfigFor(const loopback::Server& server) {
    firebase::FirebaseConfig config;
    config.DatabaseUrl = server.Url("");
    // Keeps the case of a server that never answers short.
    config.RequestTimeoutSeconds = 1; // the default is 30 s
    return config;
}

// Gives the value as it stands in the target, still URL-encoded, or an empty string if the name is
// absent. In "/a.json?auth=T&print=silent" the name is found at 8 and the & at 14, so one
// character from 13 on is taken: "T".
std::string Param(const std::string& target, const std::string& name) {
    auto at = target.find(name + "=");
    if (at == std::string::npos) return "";
    auto end = target.find('&', at);
    return target.substr(at + name.size() + 1, end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
}

TEST(DatabaseBadServers, RepliesThatDoNotReadAsDataFaultWithTheirCodes) {
    struct Case {
        const char* name;
        std::string reply; // written as is; empty: never answers
        ErrorCode code;
    };
    // The replies are raw bytes, so they can break the protocol: the one cut in the middle
    // promises 100 bytes of body and sends 10. Three cases share status 401 and differ only in the
    // error text, so the client has to read the text to choose the code.
    const Case cases[] = {
        {"500", loopback::Reply(500, R"({"error":"Internal"})", "application/json"), ErrorCode::Failure},
        {"garbage", loopback::Reply(200, "<html>proxy login</html>", "text/html"), ErrorCode::Failure},
        {"empty body", loopback::Reply(200, "", "application/json"), ErrorCode::Failure},
        {"error document",
         loopback::Reply(400, "{\n  \"error\" : \"Index not defined, add \\\".indexOn\\\"\"\n}\n", "application/json"),
         ErrorCode::Failure},
        {"permission", loopback::Reply(401, R"({"error":"Permission denied"})", "application/json"),
         ErrorCode::OperationNotAllowed},
        {"expired token", loopback::Reply(401, R"({"error":"Auth token is expired"})", "application/json"),
         ErrorCode::UserTokenExpired},
        {"bad token", loopback::Reply(401, R"({"error":"Could not parse auth token."})", "application/json"),
         ErrorCode::InvalidUserToken},
        {"throttled", loopback::Reply(429, "", "text/plain"), ErrorCode::TooManyRequests},
        {"cut in the middle",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"a\":{\"b\":",
         ErrorCode::NetworkRequestFailed},
        {"never answers", "", ErrorCode::NetworkRequestFailed},
    };
    for (const auto& c : cases) {
        loopback::Server server([&](const loopback::ReceivedRequest&, loopback::Connection& connection) {
            // Holding the connection open without a byte forces the client to run into its own
            // time-out.
            if (c.reply.empty()) connection.WaitForClientClose();
            else connection.Write(c.reply);
        });
        SceneRun run;
        DatabaseClient client(ConfigFor(server), run.Scene, nullptr);
        auto read = run.Await(client.Get("ShopItemData"));
        EXPECT_EQ(CodeOf(read), Code(c.code)) << c.name << ": " << MessageOf(read);
        // Read child by child: the same failures; what is no JSON is left to Get.
        auto children = run.Await(client.ReadChildObjects("ShopItemData", [](std::string_view, std::string_view) { return true; }));
        // These two come with status 200, so only the body is wrong. Get reports a failure, while
        // the child reader completes with false.
        const bool notJson = std::string(c.name) == "garbage" || std::string(c.name) == "empty body";
        if (notJson) {
            ASSERT_TRUE(children.IsCompletedSuccessfully()) << c.name << ": " << MessageOf(children);
            EXPECT_FALSE(children.Result()) << c.name;
        } else {
            EXPECT_EQ(CodeOf(children), Code(c.code)) << c.name << ": " << MessageOf(children);
            if (!c.reply.empty()) { // a time-out tells its milliseconds
                EXPECT_EQ(MessageOf(children), MessageOf(read)) << c.name;
            }
        }
        // Leaves out only the server that never answers, which would cost one more full time-out.
        if (c.code != ErrorCode::NetworkRequestFailed || !c.reply.empty()) {
            auto write = run.Await(client.Set("Cart/c1", {{"a", 1}}));
            if (notJson) EXPECT_TRUE(write.IsCompletedSuccessfully()) << c.name; // a write reads no body
            else EXPECT_EQ(CodeOf(write), Code(c.code)) << c.name;
        }
    }
    SceneRun run;
    firebase::FirebaseConfig nowhere;
    // Nothing listens on this port, so the connection itself fails and no reply is ever read.
    nowhere.DatabaseUrl = "http://127.0.0.1:" + std::to_string(loopback::ClosedPort());
    DatabaseClient client(nowhere, run.Scene, nullptr);
    EXPECT_EQ(CodeOf(run.Await(client.Remove("Cart/c1"))), Code(ErrorCode::NetworkRequestFailed));
}

TEST(DatabaseBadServers, StreamsSurviveGarbageErrorsAndCancelStopsThem) {
    auto log = std::make_shared<engine::MemoryLogSink>();
    engine::Debug::AddSink(log);
    // Counted in the server's handler and read by the test, hence atomic.
    std::atomic<int> connections{0};
    loopback::Server server([&](const loopback::ReceivedRequest&, loopback::Connection& c) {
        int n = ++connections;
        // Each connection ends in its own way: a 503, then a good value followed by a broken
        // patch, then a fuller value followed by a cancel. The first two must lead to a new
        // connection, the third must not.
        if (n == 1) {
            c.Write(loopback::Reply(503, "busy"));
        } else if (n == 2) {
            c.Write(loopback::EventStreamHead() + "event: put\ndata: {\"path\":\"/\",\"data\":{\"a\":1}}\n\n" +
                    "event: patch\ndata: {\"path\":\"/\",\"data\":{\"b\":\n\n"); // cut garbage
            c.WaitForClientClose();
        } else if (n == 3) {
            c.Write(loopback::EventStreamHead() + "event: put\ndata: {\"path\":\"/\",\"data\":{\"a\":1,\"b\":2}}\n\n" +
                    "event: keep-alive\ndata: null\n\nevent: cancel\ndata: null\n\n");
            c.WaitForClientClose();
        }
    });
    SceneRun run;
    DatabaseClient client(ConfigFor(server), run.Scene, nullptr);
    // The listener's clock moves a tenth of a second a frame, so the back-off passes quickly.
    std::int64_t nowMs = 1'700'000'000'000;
    // The clock reads nowMs by reference, so each frame's step is seen at once. A back-off of 1 s
    // passes in 10 frames of 100 ms.
    client.SetClock([&] { return nowMs; });
    auto frame = [&] {
        nowMs += 100;
        run.Scene.Tick(1.0 / 60);
    };
    auto listener = client.Listen("Node");
    Heard heard;
    heard.Attach(*listener);
    ASSERT_TRUE(testsupport::PumpUntil(frame, [&] { return !heard.failures.empty(); }, 20));
    // The third connection sends "a" again with the same value, so only "b" is news.
    EXPECT_EQ(heard.events, (std::vector<std::string>{"added:a=1", "added:b=2"}));
    // The server's cancel event reaches the listener as the same code as a refusal by the rules.
    EXPECT_EQ(heard.failures[0].Code, Code(ErrorCode::OperationNotAllowed));
    EXPECT_FALSE(listener->IsActive());
    EXPECT_EQ(client.StreamCount(), 0u);
    EXPECT_TRUE(LogHas(*log, "sent an unreadable patch event")) << [&] {
        std::string all;
        for (auto& l : log->Lines()) all += l.Text + "\n";
        return all;
    }();
    // Longer than the longest back-off: a cancelled listener does not come back.
    for (int i = 0; i < 10 * 60; ++i) frame();
    EXPECT_EQ(run.Http.ActiveCount(), 0u);
    EXPECT_EQ(connections.load(), 3);
    auto targets = server.Requests();
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets[0].Header("Accept"), "text/event-stream");
    // The client was built without an account, so the target carries no auth parameter.
    EXPECT_EQ(targets[0].Target, "/Node.json");
    engine::Debug::RemoveSink(log);
}

TEST(DatabaseTokens, TheTokenGoesWithEveryRequestAndARevokedStreamReopensWithAFreshOne) {
    // Accounts and tokens come from this backend, while the database address is pointed at the
    // loopback server that records each request.
    LocalBackend accounts;
    std::atomic<int> streams{0};
    std::atomic<int> expiredReplies{0};
    loopback::Server server([&](const loopback::ReceivedRequest& request, loopback::Connection& c) {
        if (request.Header("Accept") == "text/event-stream") {
            int n = ++streams;
            c.Write(loopback::EventStreamHead() + "event: put\ndata: {\"path\":\"/\",\"data\":null}\n\n");
            // Only the first stream is revoked; the second stays open, so the test can settle at
            // two streams.
            if (n == 1) c.Write("event: auth_revoked\ndata: \"credential is no longer valid\"\n\n");
            c.WaitForClientClose();
        } else if (request.Method == "GET" && expiredReplies++ == 0) {
            c.Write(loopback::Reply(401, R"({"error":"Auth token is expired"})", "application/json"));
        } else {
            c.Write(loopback::Reply(200, "null", "application/json"));
        }
    });
    SceneRun run;
    firebase::FirebaseConfig config = accounts.Config();
    config.DatabaseUrl = server.Url("");
    AuthClient auth(config, run.Scene, "");
    ASSERT_TRUE(run.Await(auth.SignUp("t@example.com", "secret1")).IsCompletedSuccessfully());
    int tokenChanges = 0;
    // Added after the sign-up, so the token that came with it is not counted.
    auth.OnIdTokenChanged.AddListener([&] { ++tokenChanges; });
    DatabaseClient client(config, run.Scene, &auth);

    auto read = run.Await(client.Get("a")); // refused once for an expired token, then sent again
    EXPECT_TRUE(read.IsCompletedSuccessfully()) << MessageOf(read);
    EXPECT_TRUE(run.Await(client.Set("a", 1)).IsCompletedSuccessfully());
    EXPECT_TRUE(run.Await(client.Remove("a")).IsCompletedSuccessfully());
    auto listener = client.Listen("a");
    ASSERT_TRUE(run.RunUntil([&] { return streams.load() == 2; }));
    run.RunFor(0.1);
    EXPECT_EQ(tokenChanges, 2); // one refresh for the expired reply, one for the revoked stream
    EXPECT_TRUE(listener->IsActive());

    auto requests = server.Requests();
    // Two GETs of "a", one for the Set, one for the Remove and two streams make six.
    ASSERT_EQ(requests.size(), 6u);
    for (const auto& r : requests) {
        EXPECT_FALSE(Param(r.Target, "auth").empty()) << r.Method << " " << r.Target.substr(0, 20);
        // Compares two truths: the parameter must be there for writes and must be absent for reads
        // and streams.
        EXPECT_EQ(r.Target.find("print=silent") != std::string::npos, r.Method != "GET");
    }
    // The last request is the reopened stream, so it must carry the token from after the refresh.
    // Param returns encoded text, so the token is encoded for the comparison.
    EXPECT_EQ(Param(requests.back().Target, "auth"), platform::UrlEncode(auth.CurrentUser()->IdToken));
}

} // namespace

namespace {

TEST(DatabaseTokens, AServerThatKeepsRevokingFreshTokensIsAskedLessAndLessOften) {
    LocalBackend accounts;
    std::atomic<int> streams{0};
    loopback::Server server([&](const loopback::ReceivedRequest&, loopback::Connection& c) {
        // Every stream is revoked right after its first value, however fresh its token is, so the
        // client can never settle.
        ++streams;
        c.Write(loopback::EventStreamHead() + "event: put\ndata: {\"path\":\"/\",\"data\":{\"a\":1}}\n\n" +
                "event: auth_revoked\ndata: \"credential is no longer valid\"\n\n");
        c.WaitForClientClose();
    });
    SceneRun run;
    firebase::FirebaseConfig config = accounts.Config();
    config.DatabaseUrl = server.Url("");
    AuthClient auth(config, run.Scene, "");
    ASSERT_TRUE(run.Await(auth.SignUp("r@example.com", "secret1")).IsCompletedSuccessfully());
    DatabaseClient client(config, run.Scene, &auth);
    // The listener's clock stands still unless the test moves it.
    std::int64_t nowMs = 1'700'000'000'000;
    client.SetClock([&] { return nowMs; });
    auto listener = client.Listen("a");
    Heard heard;
    heard.Attach(*listener);

    // Revoked: the stream reopens at once with a fresh token, then after 1 s, then after 2 s.
    ASSERT_TRUE(run.RunUntil([&] { return streams.load() == 2 && server.ClientCloses() == 2; }));
    // Two rounds: from 2 streams to 3 after 1000 ms, then from 3 to 4 after 2000 ms.
    for (int opened = 2, wait = 1000; opened < 4; ++opened, wait *= 2) {
        SCOPED_TRACE("after " + std::to_string(opened) + " streams");
        // Stops 1 ms short of the wait and runs ten frames, in which no request may start. The
        // last millisecond below then has to open the stream.
        nowMs += wait - 1;
        for (int i = 0; i < 10; ++i) run.Scene.Tick(1.0 / 60);
        EXPECT_EQ(run.Http.ActiveCount(), 0u) << "nothing reopened before its time";
        EXPECT_EQ(streams.load(), opened);
        nowMs += 1;
        ASSERT_TRUE(run.RunUntil([&] { return streams.load() == opened + 1 && server.ClientCloses() == opened + 1; }));
    }
    EXPECT_EQ(heard.events, (std::vector<std::string>{"added:a=1"})); // the same node each time: told once
    EXPECT_TRUE(listener->IsActive());
}

} // namespace
