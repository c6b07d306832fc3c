// The realtime database's REST protocol over real HTTP: each method's main
// path, queries, rules with ID tokens, and the error replies.

#include <thread>

#include "server_test_support.h"

namespace backend::coretest {
namespace {

// Checks the database's REST replies by writing and reading over HTTP against a backend that each
// test starts on a fresh directory. Because nothing is left over from another test, whole nodes
// can be compared, and a refused write shows as data that did not change. The fixture caps request
// bodies at 4096 bytes, so its tests send small ones except where the cap is the point; the large
// read test starts a backend without that setting.
class RestTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path rules = WriteRules(dir.Path());
    std::unique_ptr<RunningBackend> backend =
        std::make_unique<RunningBackend>(dir.Path() / "data", rules, json{{"maxBodyBytes", 4096}});
    HttpClient client{backend->Port()};
};

TEST_F(RestTest, WritesAndReadsEachMethod) {
    auto put = client.Put("/open/a.json", R"({"x": 1, "list": [10, 20], "gone": null})");
    EXPECT_EQ(put.status, 200);
    EXPECT_EQ(put.Json(), json::parse(R"({"x": 1, "list": [10, 20]})"));
    EXPECT_EQ(client.Get("/open/a/list/1.json").body, "20");

    // Keys of a patch are paths below the target: a/x is replaced, b/c creates b, and null removes
    // the first list entry, while the rest of a stays.
    auto patch = client.Send("PATCH", "/open.json", R"({"a/x": 2, "b/c": "deep", "a/list/0": null})");
    EXPECT_EQ(patch.status, 200) << patch.body;
    // {"1": 20} reads back as an array, as the hosted service writes it.
    EXPECT_EQ(client.Get("/open/a.json").Json(), json::parse(R"({"x": 2, "list": [null, 20]})"));
    EXPECT_EQ(client.Get("/open/b/c.json").Json(), "deep");

    auto first = client.Send("POST", "/open/pushed.json", R"({"n": 1})").Json()["name"].get<std::string>();
    auto second = client.Send("POST", "/open/pushed.json", R"({"n": 2})").Json()["name"].get<std::string>();
    EXPECT_EQ(first.size(), 20u);
    // Generated names sort in the order they were made, so children read by key come in the order
    // they were pushed.
    EXPECT_LT(first, second);
    EXPECT_EQ(client.Get("/open/pushed/" + second + "/n.json").body, "2");

    EXPECT_EQ(client.Get("/open.json?shallow=true").Json(), json::parse(R"({"a": true, "b": true, "pushed": true})"));

    auto silent = client.Put("/open/s.json?print=silent", "5");
    EXPECT_EQ(silent.status, 204);
    EXPECT_EQ(silent.body, "");
    EXPECT_EQ(client.Get("/open/s.json").body, "5");

    auto deleted = client.Send("DELETE", "/open/a.json");
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted.body, "null");
    EXPECT_EQ(client.Get("/open/a.json").body, "null");

    // Method override, as clients behind proxies send it.
    client.Send("POST", "/open/o.json", R"({"k": 1})", {{"X-HTTP-Method-Override", "PUT"}});
    // Handled as a plain POST, the object would lie under a generated name and this comparison
    // would fail.
    EXPECT_EQ(client.Get("/open/o.json").Json(), json::parse(R"({"k": 1})"));
}

TEST_F(RestTest, QueriesFilterOrderAndLimit) {
    client.Put("/open/items.json", R"({
        "a": {"score": 3, "data": {"sender": "t1"}},
        "b": {"score": 1, "data": {"sender": "t2"}},
        "c": {"score": "x", "data": {"sender": "t1"}},
        "d": {"data": {"sender": "t3"}},
        "e": {"score": 2}
    })");
    struct Case {
        std::string query;
        std::vector<std::string> keys;
    };
    // By score the children run d (null), b (1), e (2), a (3), c ("x"). startAt=2 thus takes e, a
    // and c, and limitToLast=2 takes a and c. Both bounds are inclusive: by key, b to d keeps b, c
    // and d.
    const Case cases[] = {
        {"orderBy=%22data%2Fsender%22&equalTo=%22t1%22", {"a", "c"}},
        {"orderBy=%22score%22&startAt=2", {"a", "c", "e"}},          // numbers < strings
        {"orderBy=%22score%22&endAt=2", {"b", "d", "e"}},            // null < numbers
        {"orderBy=%22score%22&limitToFirst=2", {"b", "d"}},          // d (null) then b (1)
        {"orderBy=%22score%22&limitToLast=2", {"a", "c"}},
        {"orderBy=%22%24key%22&startAt=%22b%22&endAt=%22d%22", {"b", "c", "d"}},
        {"orderBy=%22%24key%22&limitToLast=1", {"e"}},
        {"orderBy=%22score%22&equalTo=%22nothing%22", {}},
    };
    for (const auto& c : cases) {
        auto reply = client.Get("/open/items.json?" + c.query);
        ASSERT_EQ(reply.status, 200) << c.query << " " << reply.body;
        std::vector<std::string> keys;
        // The named copy keeps the parsed reply alive while items() refers to it. Iteration goes
        // by key, so the expected lists are alphabetical and check which children match, not their
        // order by score.
        const json result = reply.Json();
        for (const auto& [key, _] : result.items()) keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << c.query;
    }
}

TEST_F(RestTest, BadInputGetsTheHostedErrorsAndTheServerGoesOn) {
    struct Case {
        std::string method, target, body;
        int status;
        std::string error;
    };
    // This test stores nothing beforehand, so the errors do not depend on data being there. A key
    // with a dot is valid JSON but no valid name, and gets the same message as text that does not
    // parse. %2E in a path is decoded first and refused as the dot it stands for.
    const Case cases[] = {
        {"PUT", "/open/x.json", "{bad", 400, "Invalid data; couldn't parse JSON object, array, or value."},
        {"PUT", "/open/x.json", R"({"a.b": 1})", 400, "Invalid data; couldn't parse JSON object, array, or value."},
        {"PATCH", "/open.json", "[1]", 400,
         "Invalid data; couldn't parse JSON object. Are you sending a JSON object with valid key names?"},
        {"GET", "/open/x", "", 404, "Not Found: database paths end with .json"},
        {"GET", "/open.json?orderBy=score", "", 400, "orderBy must be a valid JSON encoded path"},
        {"GET", "/open.json?equalTo=1", "", 400, "orderBy must be defined when other query parameters are defined"},
        {"GET", "/open/items.json?orderBy=%22score%22&equalTo=abc", "", 400,
         "Constraint index field must be a JSON primitive"},
        {"GET", "/open/items.json?orderBy=%22%24key%22&startAt=1", "", 400, "Key index passed non-string bound"},
        {"GET", "/open.json?orderBy=%22name%22", "", 400,
         "Index not defined, add \".indexOn\": \"name\", for path \"/open\", to the rules"},
        {"GET", "/open.json?print=loud", "", 400, "print must be either 'pretty' or 'silent'"},
        {"GET", "/open.json?shallow=maybe", "", 400, "shallow must be true or false"},
        {"GET", "/open/items.json?orderBy=%22score%22&limitToFirst=-1", "", 400, "limitToFirst must be a positive integer"},
        {"GET", "/open.json?auth=not-a-token", "", 401, "Could not parse auth token."},
        {"GET", "/.json", "", 401, "Permission denied"},
        {"PUT", "/elsewhere.json", "1", 401, "Permission denied"},
        {"GET", "/open/a%2Eb.json", "", 400, "Invalid path: Invalid token in path"},
    };
    for (const auto& c : cases) {
        auto reply = client.Send(c.method, c.target, c.body);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target;
        EXPECT_EQ(reply.Error(), c.error) << c.method << " " << c.target;
    }
    EXPECT_EQ(client.Put("/open/alive.json", "true").status, 200);
}

TEST_F(RestTest, BodyOverTheLimitGets413WithoutBeingRead) {
    // 1 << 20 is 1,048,576 bytes, 256 times the fixture's cap of 4096.
    std::string big(1 << 20, 'x');
    auto reply = client.Put("/open/big.json", "\"" + big + "\"");
    EXPECT_EQ(reply.status, 413);
    // The unread rest of the body would otherwise be taken for the next request on this
    // connection, so it has to close, and the checks below use a new client.
    EXPECT_EQ(reply.headers["Connection"], "close");
    HttpClient fresh(backend->Port());
    EXPECT_TRUE(fresh.Get("/open/big.json").body == "null");
    EXPECT_EQ(fresh.Put("/open/small.json", "\"" + std::string(100, 'y') + "\"").status, 200);
}

TEST_F(RestTest, IdTokensDecideWhoReadsAndWrites) {
    auto [alice, aliceToken] = SignUp(client, "alice@example.com");
    auto [bob, bobToken] = SignUp(client, "bob@example.com");
    ASSERT_FALSE(aliceToken.empty());
    EXPECT_EQ(client.Put("/users/" + alice + ".json?auth=" + aliceToken, R"({"name": "A"})").status, 200);
    EXPECT_EQ(client.Get("/users/" + alice + ".json?auth=" + aliceToken).Json(), json::parse(R"({"name": "A"})"));
    // The user id in the path must match the token's: a valid token of another user is refused
    // just like none at all.
    EXPECT_EQ(client.Get("/users/" + alice + ".json?auth=" + bobToken).status, 401);
    EXPECT_EQ(client.Put("/users/" + alice + "/name.json?auth=" + bobToken, R"("B")").status, 401);
    EXPECT_EQ(client.Get("/users/" + alice + ".json").status, 401);
    EXPECT_EQ(client.Get("/users/" + alice + ".json?auth=" + aliceToken).Json()["name"], "A");
}

TEST(LargeReadTest, LargeNodeReadsSeeEveryLaterWrite) {
    TempDir dir;
    RunningBackend backend(dir.Path() / "data", WriteRules(dir.Path()));
    HttpClient client(backend.Port());
    // Large enough for the server to keep its wire form between reads.
    json big = json::object();
    // 3000 entries of over 100 bytes each make more than 300,000 bytes, far past the fixture's
    // cap, hence the backend of its own.
    for (int i = 0; i < 3000; ++i) big["i" + std::to_string(i)] = {{"text", std::string(100, 'x')}, {"n", i}};
    ASSERT_EQ(client.Put("/open/big.json?print=silent", big.dump()).status, 204);
    EXPECT_EQ(client.Get("/open/big.json").Json(), big);
    EXPECT_EQ(client.Get("/open/big.json").Json(), big);
    client.Put("/open/big/i7/n.json", "-1");
    big["i7"]["n"] = -1;
    EXPECT_EQ(client.Get("/open/big.json").Json(), big);
    client.Send("PATCH", "/open/big/i8.json", R"({"n": -2})");
    big["i8"]["n"] = -2;
    EXPECT_EQ(client.Get("/open/big.json").Json(), big);
    // The writes so far lay below the node; this one replaces its parent. A kept form must be
    // dropped in both cases, or the read would still give the old 3000 entries.
    client.Put("/open.json", R"({"big": {"only": 1}})");
    EXPECT_EQ(client.Get("/open/big.json").Json(), json::parse(R"({"only": 1})"));
}

TEST_F(RestTest, WriteRulesSeeTheWholeNewRecord) {
    // Allowed: the record as written is what the rules and the tree see.
    auto put = client.Put("/carts/c1.json", R"({"UserId": "u", "Lines": [{"n": 1}]})");
    EXPECT_EQ(put.status, 200);
    EXPECT_EQ(put.Json(), json::parse(R"({"UserId": "u", "Lines": [{"n": 1}]})"));
    // A write deeper in the record is checked against the merged record.
    EXPECT_EQ(client.Put("/carts/c1/Lines/0/n.json", "2").status, 200);
    // The patch does not name UserId, so it passes only if the rule looks at the stored record
    // with the patch merged in.
    EXPECT_EQ(client.Send("PATCH", "/carts/c1.json", R"({"Lines/1/n": 3})").status, 200);
    EXPECT_EQ(client.Get("/carts/c1.json").Json(), json::parse(R"({"UserId": "u", "Lines": [{"n": 2}, {"n": 3}]})"));
    // Refused: another owner, or taking the record over; nothing changes.
    EXPECT_EQ(client.Put("/carts/c2.json", R"({"UserId": "v"})").status, 401);
    EXPECT_EQ(client.Put("/carts/c1/UserId.json", R"("v")").status, 401);
    // The c3 entry names the allowed owner, but a patch is applied whole or not at all: the
    // refused c1/UserId takes c3 down with it, as the read below shows.
    EXPECT_EQ(client.Send("PATCH", "/carts.json", R"({"c1/UserId": "v", "c3/UserId": "u"})").status, 401);
    EXPECT_EQ(client.Get("/carts.json").Json(), json::parse(R"({"c1": {"UserId": "u", "Lines": [{"n": 2}, {"n": 3}]}})"));
}

TEST_F(RestTest, ServesManyKeepAliveRequestsAndConcurrentClients) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is copied because it changes while the threads run. Each thread has its own client and
        // writes under its own key, so no write replaces another's.
        threads.emplace_back([port = backend->Port(), t] {
            HttpClient own(port);
            for (int i = 0; i < 50; ++i)
                own.Put("/open/c/" + std::to_string(t) + "/" + std::to_string(i) + ".json", std::to_string(i));
        });
    }
    for (auto& thread : threads) thread.join();
    auto all = client.Get("/open/c.json?shallow=true").Json();
    // One child per thread, keys 0 to 7; the node of thread 7 must then hold its 50 writes. A lost
    // write would show as a smaller count.
    EXPECT_EQ(all.size(), 8u);
    EXPECT_EQ(client.Get("/open/c/7.json").Json().size(), 50u);
}

} // namespace
} // namespace backend::coretest
