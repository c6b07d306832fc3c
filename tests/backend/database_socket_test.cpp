// The database's socket protocol at the session level: one connection's
// requests and the messages it is sent, on a database thread the test pumps,
// with a clock and tokens the test controls.

#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/database/RealtimeDatabase.h"
#include "backend/database/socket/NodeHash.h"
#include "backend/database/socket/SocketSessions.h"
#include "database_stream_support.h"
#include "server_test_support.h"

namespace backend::database {
namespace {

using streamtest::Loop;

// Keeps what a session sends as parsed JSON, so tests compare values and not the spelling of the
// text.
struct RecordingPeer : SocketPeer {
    std::vector<Json> messages;
    bool closed = false;
    void Send(std::shared_ptr<const std::string> message) override {
        // Parsing with exceptions off yields a discarded value for bad text, which fails the test
        // with the text shown.
        Json parsed = Json::parse(*message, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << *message;
        messages.push_back(std::move(parsed));
    }
    void Close() override { closed = true; }
};

// "good" is u1's token and "other" u2's, both expiring at 1000 s.
struct TwoUsers : IdTokenVerifier {
    // The expiry of 1000 s is compared with a clock that starts at 500'000 ms, so both tokens hold
    // until a test moves time on.
    std::optional<AuthClaims> Verify(const std::string& token) const override {
        if (token != "good" && token != "other") return std::nullopt;
        AuthClaims claims;
        claims.uid = token == "good" ? "u1" : "u2";
        claims.expiresAtSeconds = 1000;
        return claims;
    }
    // Verify gives nothing for both an expired and an unknown token; this tells them apart, which
    // is what lets "auth" answer "expired_token" or "invalid_token".
    IdTokenState Inspect(const std::string& token) const override {
        if (token == "expired") return IdTokenState::Expired;
        return Verify(token) ? IdTokenState::Valid : IdTokenState::Invalid;
    }
};

// Only "score" under open/items is indexed, so ordering by another child draws a warning. Reading
// below guarded depends on stored data, so a write can take a listener's access away.
const char* kRules = R"({"rules": {
  "open": {".read": true, ".write": true, "items": {".indexOn": ["score"]}},
  "users": {"$uid": {".read": "auth != null && auth.uid == $uid", ".write": "auth != null && auth.uid == $uid"}},
  "guarded": {"$id": {".read": "data.child('visible').val() == true", ".write": true}}
}})";

// Each test talks to the database through one session, opened in SetUp, whose messages land in
// peer. The db member comes after what it refers to (dir, loop, verifier, nowMs) and so is
// destroyed before them.
class DatabaseSocketTest : public ::testing::Test {
protected:
    coretest::TempDir dir;
    Loop loop;
    TwoUsers verifier;
    // The engine reads this through a lambda at each call, so a test moves time by assigning to
    // it.
    std::int64_t nowMs = 500'000;
    std::unique_ptr<RealtimeDatabase> db;
    std::shared_ptr<SocketSession> session;
    std::shared_ptr<RecordingPeer> peer = std::make_shared<RecordingPeer>();
    // One counter serves all connections of a test, so no two requests sent through Ask share a
    // number, even on different sessions.
    int nextRequest = 0;

    void SetUp() override {
        EngineOptions options;
        options.file = dir.Path() / "db.sqlite";
        options.rulesText = kRules;
        options.post = [this](std::function<void()> fn) { loop.Post(std::move(fn)); };
        options.nowMs = [this] { return nowMs; };
        db = std::make_unique<RealtimeDatabase>(std::move(options));
        db->SetVerifier(&verifier);
        session = Connect(peer);
    }
    // The host given here comes back in the greeting's "h". The caller has to keep the returned
    // session for as long as it sends through it.
    std::shared_ptr<SocketSession> Connect(std::shared_ptr<RecordingPeer> to) {
        auto made = db->Sockets().Create("127.0.0.1:9000");
        made->Start(std::move(to));
        return made;
    }

    // Sends a request; its number.
    int Ask(const std::string& action, Json body, SocketSession* to = nullptr) {
        const int r = ++nextRequest;
        // The envelope of a request: "r" is echoed in the reply, "a" names the action and "b"
        // carries its arguments.
        Json message = {{"t", "d"}, {"d", {{"r", r}, {"a", action}, {"b", std::move(body)}}}};
        (to ? to : session.get())->OnText(message.dump());
        // Nothing is pumped here, so several requests can be sent before a reply is awaited with
        // ReplyTo.
        return r;
    }
    // The reply to request r: {"s": status, "d": data}.
    Json ReplyTo(int r, RecordingPeer* of = nullptr) {
        RecordingPeer& p = of ? *of : *peer;
        const Json* found = nullptr;
        // Each round searches all messages again. The pointer into the vector stays good because
        // the loop stops at the very check that finds the reply, before another posted function
        // can add a message.
        loop.RunUntil([&] {
            for (const auto& m : p.messages)
                if (m["t"] == "d" && m["d"].contains("r") && m["d"]["r"] == r) found = &m;
            return found != nullptr;
        });
        // With no reply in time this is null, so a comparison with a status fails; StatusOf throws
        // instead, as null does not convert to a string.
        return found ? (*found)["d"]["b"] : Json();
    }
    Json Call(const std::string& action, Json body) { return ReplyTo(Ask(action, std::move(body))); }
    std::string StatusOf(const std::string& action, Json body) { return Call(action, std::move(body))["s"]; }

    // The data messages ("a": "d" or "m") sent so far, as {"a", "p", "d", "t"?}.
    std::vector<Json> DataMessages(RecordingPeer* of = nullptr) {
        std::vector<Json> out;
        for (const auto& m : (of ? *of : *peer).messages) {
            // Replies have no "a" and control messages have another "t", so both drop out.
            // Whatever has an action stays, which includes the "c" and "ac" notices that end a
            // listen or a sign-in.
            if (m["t"] != "d" || !m["d"].contains("a")) continue;
            Json entry = m["d"]["b"];
            // The action is put beside the fields of the body, so one flat object describes the
            // message. It is a copy; the recorded messages stay as sent.
            entry["a"] = m["d"]["a"];
            out.push_back(std::move(entry));
        }
        return out;
    }
    // Every reply comes after what happened before it: one answered request
    // means everything before it was sent.
    void Pump() { Call("s", Json::object()); }
    // Index of the first message for which pred holds; -1 when none.
    int IndexOf(const std::function<bool(const Json&)>& pred) {
        for (std::size_t i = 0; i < peer->messages.size(); ++i)
            if (pred(peer->messages[i])) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(DatabaseSocketTest, GreetsThenSendsEachWritesDataBeforeItsReply) {
    ASSERT_FALSE(peer->messages.empty());
    // This refers into the vector of messages, so it is read in full before the first Call below,
    // which makes the vector grow.
    const Json& hello = peer->messages[0];
    EXPECT_EQ(hello["t"], "c");
    EXPECT_EQ(hello["d"]["t"], "h");
    EXPECT_EQ(hello["d"]["d"]["ts"], 500000);
    EXPECT_EQ(hello["d"]["d"]["v"], "5");
    EXPECT_EQ(hello["d"]["d"]["h"], "127.0.0.1:9000");
    EXPECT_FALSE(hello["d"]["d"]["s"].get<std::string>().empty());

    // Listening on an empty place still sends its data, null, and sends it before the "ok"; that
    // is why it can be checked without more pumping.
    EXPECT_EQ(Call("q", {{"p", "/open/x"}, {"h", ""}})["s"], "ok");
    auto data = DataMessages();
    ASSERT_EQ(data.size(), 1u);
    // Data messages give the path without the leading slash the request had.
    EXPECT_EQ(data[0], (Json{{"a", "d"}, {"p", "open/x"}, {"d", nullptr}}));

    const int put = Ask("p", {{"p", "/open/x"}, {"d", {{"a", 1}, {"b", {1, 2}}}}});
    EXPECT_EQ(ReplyTo(put)["s"], "ok");
    // A merge reaches listeners as "m" with its keys as they were sent, "c/d" included. In the
    // stored data that key becomes a child d inside c, and null removes b, as the read further
    // down shows.
    const int merge = Ask("m", {{"p", "/open/x"}, {"d", {{"a", 2}, {"c/d", "e"}, {"b", nullptr}}}});
    EXPECT_EQ(ReplyTo(merge)["s"], "ok");
    data = DataMessages();
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[1], (Json{{"a", "d"}, {"p", "open/x"}, {"d", {{"a", 1}, {"b", {1, 2}}}}}));
    EXPECT_EQ(data[2], (Json{{"a", "m"}, {"p", "open/x"}, {"d", {{"a", 2}, {"b", nullptr}, {"c/d", "e"}}}}));
    // A client that got its reply already holds the data the write made.
    auto dataIndex = IndexOf([](const Json& m) { return m["d"].value("a", "") == "m"; });
    auto replyIndex = IndexOf([&](const Json& m) { return m["d"].contains("r") && m["d"]["r"] == merge; });
    EXPECT_LT(dataIndex, replyIndex);

    EXPECT_EQ(Call("g", {{"p", "/open/x"}, {"q", Json::object()}})["d"], (Json{{"a", 2}, {"c", {{"d", "e"}}}}));
    EXPECT_EQ(Call("g", {{"p", "/open/nothing"}, {"q", Json::object()}})["d"], nullptr);

    // Stopped listening: later writes send nothing.
    Ask("n", {{"p", "/open/x"}});
    // The reply to "n" is not awaited: requests are handled in the order sent, so the listen is
    // gone by the time this write is made.
    EXPECT_EQ(StatusOf("p", {{"p", "/open/x"}, {"d", 3}}), "ok");
    EXPECT_EQ(DataMessages().size(), 3u);
}

TEST_F(DatabaseSocketTest, QueriesSelectTheChildrenTheClientExpects) {
    // b and c tie on score 2, which makes the key decide between them in the cases below.
    ASSERT_EQ(StatusOf("p", {{"p", "/open/items"},
                             {"d", {{"a", {{"score", 1}}}, {"b", {{"score", 2}}}, {"c", {{"score", 2}}}, {"d", {{"score", 3}}}}}}),
              "ok");
    struct Case {
        const char* query;
        std::vector<std::string> keys;
    };
    // A bound is a pair of value and key. Starting at (2, "c") skips b, which has the same score
    // but a lower key. "[MAX_NAME]" stands after every key, so an exclusive start at (2,
    // "[MAX_NAME]") passes both b and c and leaves d.
    const Case cases[] = {
        {R"({"i":"score","sp":2,"sin":true})", {"b", "c", "d"}},                         // startAt(2)
        {R"({"i":"score","sp":2,"sn":"c","sin":true})", {"c", "d"}},                     // startAt(2, "c")
        {R"({"i":"score","sp":2,"sn":"[MAX_NAME]","sin":false})", {"d"}},                // startAfter(2)
        {R"({"i":"score","sp":2,"sn":"b","sin":false})", {"c", "d"}},                    // startAfter(2, "b")
        {R"({"i":"score","ep":2,"en":"[MIN_NAME]","ein":false})", {"a"}},                // endBefore(2)
        {R"({"i":"score","ep":2,"en":"b","ein":true})", {"a", "b"}},                     // endAt(2, "b")
        {R"({"i":"score","sp":2,"ep":2,"sin":true,"ein":true})", {"b", "c"}},            // equalTo(2)
        {R"({"i":"score","sp":2,"sn":"c","ep":2,"en":"c","sin":true,"ein":true})", {"c"}}, // equalTo(2, "c")
        {R"({"i":".key","sp":"b","sin":false})", {"c", "d"}},                            // orderByKey().startAfter("b")
        {R"({"i":".key","ep":"c","ein":false})", {"a", "b"}},                            // orderByKey().endBefore("c")
        {R"({"i":"score","l":2,"vf":"r"})", {"c", "d"}},                                 // limitToLast(2)
        {R"({"i":"score","sp":2,"sin":true,"l":1,"vf":"l"})", {"b"}},                    // startAt(2), limitToFirst(1)
        {R"({"i":"score","sp":5,"sin":true})", {}},
    };
    for (const auto& c : cases) {
        Json reply = Call("g", {{"p", "/open/items"}, {"q", Json::parse(c.query)}});
        EXPECT_EQ(reply["s"], "ok") << c.query;
        std::vector<std::string> keys;
        // An empty result is not an object and leaves keys empty, as the last case expects. Score
        // order and key order agree in this data, so the comparison does not depend on which of
        // them the reply follows.
        if (reply["d"].is_object())
            for (const auto& [key, value] : reply["d"].items()) keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << c.query;
    }
    // A negative limit is refused as a query, not read as "no limit".
    EXPECT_EQ(Call("g", {{"p", "/open/items"}, {"q", {{"i", "score"}, {"l", -1}, {"vf", "l"}}}})["s"], "invalid_query");
}

TEST_F(DatabaseSocketTest, ATaggedListenFollowsItsWindow) {
    ASSERT_EQ(StatusOf("p", {{"p", "/open/items"}, {"d", {{"a", {{"score", 5}}}, {"b", {{"score", 1}}}, {"c", {{"score", 9}}}}}}), "ok");
    // The two lowest scores: b (1) and a (5) are in the window, c (9) is outside.
    Json query = {{"i", "score"}, {"l", 2}, {"vf", "l"}};
    // The tag 7 is the client's number for this query; data messages repeat it, which tells apart
    // several queries on the same path.
    Json reply = Call("q", {{"p", "/open/items"}, {"q", query}, {"t", 7}, {"h", ""}});
    EXPECT_EQ(reply["s"], "ok");
    EXPECT_EQ(reply["d"], Json::object()); // "score" is indexed: no warning
    auto data = DataMessages();
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0], (Json{{"a", "d"}, {"p", "open/items"}, {"d", {{"a", {{"score", 5}}}, {"b", {{"score", 1}}}}}, {"t", 7}}));

    // A child with a lower score pushes "a" out of the window.
    ASSERT_EQ(StatusOf("p", {{"p", "/open/items/d"}, {"d", {{"score", 0}}}}), "ok");
    // With d at 0 the window holds d (0) and b (1), so one write makes two messages: d comes in, a
    // goes out.
    data = DataMessages();
    ASSERT_EQ(data.size(), 3u);
    // The two may come in either order here, so they are compared as a set.
    std::set<Json> changes(data.begin() + 1, data.end());
    EXPECT_TRUE(changes.count(Json{{"a", "d"}, {"p", "open/items/d"}, {"d", {{"score", 0}}}, {"t", 7}}));
    EXPECT_TRUE(changes.count(Json{{"a", "d"}, {"p", "open/items/a"}, {"d", nullptr}, {"t", 7}}));

    // "d" leaves and "a" comes back: the client, which keeps the window
    // itself, hears of the leaving first (else "a" finds the window full).
    ASSERT_EQ(StatusOf("p", {{"p", "/open/items/d"}, {"d", nullptr}}), "ok");
    data = DataMessages();
    ASSERT_EQ(data.size(), 5u);
    EXPECT_EQ(data[3], (Json{{"a", "d"}, {"p", "open/items/d"}, {"d", nullptr}, {"t", 7}}));
    EXPECT_EQ(data[4], (Json{{"a", "d"}, {"p", "open/items/a"}, {"d", {{"score", 5}}}, {"t", 7}}));

    // An unindexed query is answered all the same, with a warning.
    reply = Call("q", {{"p", "/open/items"}, {"q", {{"i", "name"}, {"sp", "x"}, {"sin", true}}}, {"t", 8}, {"h", ""}});
    EXPECT_EQ(reply["s"], "ok");
    EXPECT_EQ(reply["d"], (Json{{"w", {"no_index"}}}));

    // Ending the tagged listen leaves the other.
    Ask("n", {{"p", "/open/items"}, {"q", query}, {"t", 7}});
    // The count is taken before the write but after the first data of tag 8. The new child e would
    // belong to both queries: its score of -1 is the lowest and its name "y" comes after "x".
    // Exactly one more message, tagged 8, shows that tag 7 has ended and 8 has not.
    const std::size_t before = DataMessages().size();
    ASSERT_EQ(StatusOf("p", {{"p", "/open/items/e"}, {"d", {{"score", -1}, {"name", "y"}}}}), "ok");
    data = DataMessages();
    ASSERT_EQ(data.size(), before + 1);
    EXPECT_EQ(data.back()["t"], 8);
}

TEST(NodeHashTest, MatchesTheHashesTheClientSends) {
    // Sent by the platform's JavaScript client with transactions on these values.
    struct Case {
        const char* value;
        const char* hash;
    };
    // Besides plain values the cases cover keys that look like numbers next to names, listed out
    // of order, then nesting and numbers written with an exponent or a fraction.
    const Case cases[] = {
        {"1", "YPVfR2bXt/lcDjiQZ8pOkAd3qkQ="},
        {"-2.5", "eBj7htp2uFU6m+ykmQDcicyETbY="},
        {"\"text\"", "x7g2SlseqW4tQc4+nDsWMcKEh5c="},
        {"true", "E5z61QM0lN/U2WsOnusszCTkR8M="},
        {"false", "aSSNoqcS4oQwJ2xxH20rvpp3zP0="},
        {R"({"9":3,"10":2,"a":1,"b":"x","c":true,"d":1.5,"-1":4,"Z":5})", "1LyCsO31J3hjO+V+NPjrpVc6Ylg="},
        {R"({"nested":{"deeper":{"0":1,"1":2}}})", "M0Pthza3ADRQa+BBUAcEBERc/2A="},
        {"1e300", "PATxuxN46FZOmKG2i19P8ZCsqpw="},
        {"0.1", "wtQjBi5TBE+ZcdekL6INiSeCSQI="},
    };
    for (const auto& c : cases) {
        Json value = Json::parse(c.value);
        EXPECT_EQ(NodeHash(&value), c.hash) << c.value;
    }
    // No node at all hashes to the empty string, which is what a client sends as "h" when it
    // expects nothing to be there.
    EXPECT_EQ(NodeHash(nullptr), "");
}

TEST_F(DatabaseSocketTest, AConditionalWriteGoesInOnlyOverTheDataItWasMadeFrom) {
    ASSERT_EQ(StatusOf("p", {{"p", "/open/counter"}, {"d", 1}}), "ok");
    // NodeHash takes a pointer, so the values to be hashed need variables of their own.
    Json stored = 1;
    // The client's value was 0 when it was 1 here: refused, nothing written.
    Json zero = 0;
    EXPECT_EQ(StatusOf("p", {{"p", "/open/counter"}, {"d", 1}, {"h", NodeHash(&zero)}}), "datastale");
    // An empty hash says "nothing is stored", but the counter holds 1, so this is stale as well.
    EXPECT_EQ(StatusOf("p", {{"p", "/open/counter"}, {"d", 5}, {"h", ""}}), "datastale");
    EXPECT_EQ(Call("g", {{"p", "/open/counter"}, {"q", Json::object()}})["d"], 1);
    // The hash of 1 matches what is stored, so 2 goes in.
    EXPECT_EQ(StatusOf("p", {{"p", "/open/counter"}, {"d", 2}, {"h", NodeHash(&stored)}}), "ok");
    EXPECT_EQ(Call("g", {{"p", "/open/counter"}, {"q", Json::object()}})["d"], 2);
    // Over nothing: the empty hash.
    EXPECT_EQ(StatusOf("p", {{"p", "/open/fresh"}, {"d", 1}, {"h", ""}}), "ok");
}

TEST_F(DatabaseSocketTest, ServerValuesResolveAgainstTheStoredData) {
    ASSERT_EQ(StatusOf("p", {{"p", "/open/v"}, {"d", {{"n", 40}, {"f", 0.5}, {"s", "text"}}}}), "ok");
    // The same increment as a floating-point and as an integer number; f takes the first, the
    // others the second.
    Json inc = {{".sv", {{"increment", 2.0}}}};
    Json incInt = {{".sv", {{"increment", 2}}}};
    ASSERT_EQ(StatusOf("m", {{"p", "/open/v"},
                             {"d", {{"n", incInt}, {"f", inc}, {"s", incInt}, {"new", incInt}, {"at", {{".sv", "timestamp"}}}}}}),
              "ok");
    // n is 40 + 2 and f is 0.5 + 2.0. The text in s and the missing "new" count as 0, so both
    // become 2. "at" takes the test's clock.
    EXPECT_EQ(Call("g", {{"p", "/open/v"}, {"q", Json::object()}})["d"],
              (Json{{"n", 42}, {"f", 2.5}, {"s", 2}, {"new", 2}, {"at", 500000}}));
    // A server value may also be the whole of what is written: 42 + 2 makes 44.
    ASSERT_EQ(StatusOf("p", {{"p", "/open/v/n"}, {"d", incInt}}), "ok");
    EXPECT_EQ(Call("g", {{"p", "/open/v/n"}, {"q", Json::object()}})["d"], 44);
    // An unknown server value fails the write instead of being stored as plain data.
    EXPECT_EQ(StatusOf("p", {{"p", "/open/v"}, {"d", {{"bad", {{".sv", "nonsense"}}}}}}), "invalid_data");
}

TEST_F(DatabaseSocketTest, RulesSeeWhoTheConnectionSpeaksFor) {
    // Before "auth" the rules see a null auth, so even u1's own node is closed.
    EXPECT_EQ(StatusOf("p", {{"p", "/users/u1"}, {"d", 1}}), "permission_denied");
    EXPECT_EQ(Call("auth", {{"cred", "good"}})["s"], "ok");
    EXPECT_EQ(StatusOf("p", {{"p", "/users/u1"}, {"d", {{"name", "me"}}}}), "ok");
    EXPECT_EQ(StatusOf("p", {{"p", "/users/u2"}, {"d", 1}}), "permission_denied");
    // Listens and single reads go through the read rule just as writes go through the write rule.
    EXPECT_EQ(StatusOf("q", {{"p", "/users/u2"}, {"h", ""}}), "permission_denied");
    EXPECT_EQ(StatusOf("g", {{"p", "/users/u2"}, {"q", Json::object()}}), "permission_denied");
    EXPECT_EQ(StatusOf("q", {{"p", "/users/u1"}, {"h", ""}}), "ok");

    // Signed in as another user: the listen on u1's node is revoked.
    EXPECT_EQ(Call("auth", {{"cred", "other"}})["s"], "ok");
    // The notice of the lost listen may follow the reply to "auth", so one more request is
    // answered before looking.
    Pump();
    auto data = DataMessages();
    ASSERT_FALSE(data.empty());
    // A revoked listen is told with "c", and its path keeps the leading slash, unlike that of data
    // messages.
    EXPECT_EQ(data.back(), (Json{{"a", "c"}, {"p", "/users/u1"}}));
    EXPECT_EQ(StatusOf("p", {{"p", "/users/u2"}, {"d", 1}}), "ok");

    struct Case {
        const char* cred;
        const char* status;
    };
    // Each round ends by signing in again as u2. Without that, the denied write of the second
    // round would prove nothing about its own token.
    for (Case c : {Case{"forged", "invalid_token"}, Case{"expired", "expired_token"}}) {
        EXPECT_EQ(Call("auth", {{"cred", c.cred}})["s"], c.status) << c.cred;
        // A refused token signs the connection out.
        EXPECT_EQ(StatusOf("p", {{"p", "/users/u2"}, {"d", 2}}), "permission_denied") << c.cred;
        EXPECT_EQ(Call("auth", {{"cred", "other"}})["s"], "ok");
    }
    EXPECT_EQ(Call("unauth", Json::object())["s"], "ok");
    EXPECT_EQ(StatusOf("p", {{"p", "/users/u2"}, {"d", 3}}), "permission_denied");
}

TEST_F(DatabaseSocketTest, AnExpiredTokenIsToldOnce) {
    ASSERT_EQ(Call("auth", {{"cred", "good"}})["s"], "ok");
    ASSERT_EQ(StatusOf("q", {{"p", "/users/u1"}, {"h", ""}}), "ok");
    // A second listen, on a path open to everyone, makes the count below meaningful: the notice is
    // for the connection and not for each listen.
    ASSERT_EQ(StatusOf("q", {{"p", "/open"}, {"h", ""}}), "ok");
    // Both ticks are given 1000, the second at which the token runs out.
    db->Streams().Tick(1000, 30); // the hub ends the streams of the token
    db->Sockets().Tick(1000);
    Pump();
    // Only "ac" is counted; the end of the listen on u1's node may add messages of its own.
    int revoked = 0;
    for (const auto& m : DataMessages())
        if (m["a"] == "ac") {
            ++revoked;
            EXPECT_EQ(m["s"], "expired_token");
        }
    EXPECT_EQ(revoked, 1);
    // 1'000'000 ms is 1000 s, the token's expiry, so the clock the engine reads agrees with the
    // ticks.
    nowMs = 1'000'000;
    EXPECT_EQ(StatusOf("p", {{"p", "/users/u1"}, {"d", 1}}), "permission_denied");
}

// The read rule of guarded looks at the child "visible", so the listener loses its access through
// a write to the very data it watches.
TEST_F(DatabaseSocketTest, AListenEndsWhenItsDataBecomesUnreadable) {
    ASSERT_EQ(StatusOf("p", {{"p", "/guarded/g"}, {"d", {{"visible", true}, {"x", 1}}}}), "ok");
    ASSERT_EQ(StatusOf("q", {{"p", "/guarded/g"}, {"h", ""}}), "ok");
    ASSERT_EQ(StatusOf("p", {{"p", "/guarded/g/visible"}, {"d", false}}), "ok");
    Pump();
    // The "c" notice is the last thing sent.
    EXPECT_EQ(DataMessages().back(), (Json{{"a", "c"}, {"p", "/guarded/g"}}));
    const std::size_t count = DataMessages().size();
    ASSERT_EQ(StatusOf("p", {{"p", "/guarded/g/x"}, {"d", 2}}), "ok");
    // The write to x went in, yet nothing was sent for it: the listen is gone, not merely silent
    // for one write.
    EXPECT_EQ(DataMessages().size(), count);
}

TEST_F(DatabaseSocketTest, OnDisconnectWritesAreMadeWhenTheConnectionEnds) {
    ASSERT_EQ(Call("auth", {{"cred", "good"}})["s"], "ok");
    // "o" registers a write and "om" a merge, to be made when the connection ends; for now only
    // the registration is answered.
    EXPECT_EQ(StatusOf("o", {{"p", "/users/u1/online"}, {"d", false}}), "ok");
    EXPECT_EQ(StatusOf("om", {{"p", "/users/u1"}, {"d", {{"seen", {{".sv", "timestamp"}}}, {"visits", {{".sv", {{"increment", 1}}}}}}}}), "ok");
    EXPECT_EQ(StatusOf("o", {{"p", "/open/cancelled/a"}, {"d", 1}}), "ok");
    // Cancelling at a path also drops what was registered below it, here the write to "a".
    EXPECT_EQ(StatusOf("oc", {{"p", "/open/cancelled"}, {"d", nullptr}}), "ok");
    // The rules are already asked when a write is registered, so this one is refused right away.
    EXPECT_EQ(StatusOf("o", {{"p", "/users/u2/online"}, {"d", false}}), "permission_denied");
    // Written after the registrations on purpose: if the increment were worked out when
    // registered, visits would not end up as 5.
    ASSERT_EQ(StatusOf("p", {{"p", "/users/u1"}, {"d", {{"online", true}, {"visits", 4}}}}), "ok");

    // Another connection watches.
    auto watcherPeer = std::make_shared<RecordingPeer>();
    // The watcher signs in as u1 as well, because the rules let no one else read that node.
    auto watcher = Connect(watcherPeer);
    ASSERT_EQ(ReplyTo(Ask("auth", {{"cred", "good"}}, watcher.get()), watcherPeer.get())["s"], "ok");
    ASSERT_EQ(ReplyTo(Ask("q", {{"p", "/users/u1"}, {"h", ""}}, watcher.get()), watcherPeer.get())["s"], "ok");

    nowMs = 700'000; // server values take the time the connection ends
    // Stands in for the socket going away. The test still holds the session, so the pointer is
    // good during the call.
    db->Sockets().Closed(session.get());
    // The watcher hears both writes, then reads the node they left.
    loop.RunUntil([&] { return DataMessages(watcherPeer.get()).size() >= 3; });
    // Reads go through the watcher, since the first connection has ended.
    auto read = [&](const char* path) {
        return ReplyTo(Ask("g", {{"p", path}, {"q", Json::object()}}, watcher.get()), watcherPeer.get())["d"];
    };
    // online comes from the "o"; seen is the clock at the end, 700000, not the 500000 of the
    // registration; visits is 4 + 1.
    EXPECT_EQ(read("/users/u1"), (Json{{"online", false}, {"seen", 700000}, {"visits", 5}}));
    EXPECT_EQ(read("/open/cancelled"), nullptr);
}

TEST_F(DatabaseSocketTest, MessagesInFramesKeepAlivesAndBadInput) {
    // A request in three frames, announced by their count.
    const std::string whole = R"({"t":"d","d":{"r":1,"a":"p","b":{"p":"/open/f","d":"framed"}}})";
    session->OnText("3");
    // The cuts fall after 10 and 30 characters, wherever that is in the JSON, so no piece can be
    // read by itself.
    session->OnText(whole.substr(0, 10));
    session->OnText(whole.substr(10, 20));
    session->OnText(whole.substr(30));
    // The framed request was written by hand with number 1; the counter is moved so that the next
    // Ask uses 2 and replies stay distinct.
    nextRequest = 1;
    EXPECT_EQ(ReplyTo(1)["s"], "ok");
    // "0" must not be taken for a count of frames to come, or the read below would be swallowed as
    // one of them.
    session->OnText("0"); // the client's keep-alive
    EXPECT_EQ(Call("g", {{"p", "/open/f"}, {"q", Json::object()}})["d"], "framed");

    // The next message after `before` (the one Pump adds comes after it).
    auto sentAfter = [&](std::size_t before) {
        Pump();
        // Pump adds one message, its own reply. Only if there are more than that did the input
        // cause one, and it is the one at index before; otherwise the result is null.
        return peer->messages.size() > before + 1 ? peer->messages[before] : Json();
    };
    // A ping is answered with a pong.
    std::size_t before = peer->messages.size();
    session->OnText(R"({"t":"c","d":{"t":"p","d":{}}})");
    EXPECT_EQ(sentAfter(before), (Json{{"t", "c"}, {"d", {{"t", "o"}, {"d", Json::object()}}}}));

    // Unreadable messages get a control error; the connection goes on.
    for (std::string bad : {std::string("{not json"), std::string(R"({"t":"d","d":{"a":"p"}})"), std::string(200, '[')}) {
        // The three inputs are text that is not JSON, a request without a number, and arrays
        // nested 200 deep.
        before = peer->messages.size();
        session->OnText(bad);
        Json sent = sentAfter(before);
        EXPECT_EQ(sent["t"], "c") << bad;
        EXPECT_EQ(sent["d"]["t"], "e") << bad;
    }
    EXPECT_EQ(StatusOf("s", {{"c", {{"sdk.js.12-19-0", 1}}}}), "ok");
    EXPECT_EQ(StatusOf("nonsense", Json::object()), "invalid_request");
    // A dot is not allowed in a path.
    EXPECT_EQ(StatusOf("p", {{"p", "/open/a.b"}, {"d", 1}}), "invalid_path");
    // "a/b" lies inside "a", so the two entries of this merge would contradict each other, and the
    // whole merge is refused.
    EXPECT_EQ(StatusOf("m", {{"p", "/open"}, {"d", {{"a", 1}, {"a/b", 2}}}}), "invalid_data");
    // A merge needs an object of children; a plain value has none.
    EXPECT_EQ(StatusOf("m", {{"p", "/open"}, {"d", 5}}), "invalid_data");
    // None of the bad input above ended the connection.
    EXPECT_FALSE(peer->closed);
}

TEST_F(DatabaseSocketTest, AMessageLargerThanTheLimitEndsTheConnection) {
    // Set before connecting, so the new session starts out under the limit.
    db->Sockets().SetMaxMessageBytes(64);
    auto smallPeer = std::make_shared<RecordingPeer>();
    auto small = Connect(smallPeer);
    small->OnText("3");
    // Each piece of 40 bytes fits within 64, but the two together make 80. The sum is what counts,
    // and the third frame is never needed.
    small->OnText(std::string(40, ' '));
    small->OnText(std::string(40, ' '));
    // Checked without pumping: the peer is closed during OnText itself.
    EXPECT_TRUE(smallPeer->closed);
}

} // namespace
} // namespace backend::database
