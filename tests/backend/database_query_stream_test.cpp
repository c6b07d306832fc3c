// Query streams against what a read of the same query returns: after every
// write, what each listener has been told adds up to exactly the query's
// result, and a write reaches only the listeners whose result it changes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/database/RealtimeDatabase.h"
#include "database_stream_support.h"
#include "server_test_support.h"

namespace backend::database {
namespace {

using streamtest::FakeVerifier;
using streamtest::Loop;
using streamtest::RecordingSink;
using nlohmann::json;
using Parameters = std::map<std::string, std::string>;

// What a client holds after the frames of a query stream.
json ClientView(const std::vector<std::string>& frames) {
    // Events are folded in order onto an empty object, the form an empty result takes here and in
    // Read, so the two compare equal.
    json view = json::object();
    for (const std::string& frame : frames) {
        const std::string prefix = "event: put\ndata: ";
        // Frames that are not puts are passed over: rfind from position 0 is a test of how the
        // frame starts.
        if (frame.rfind(prefix, 0) != 0) continue;
        json event = json::parse(frame.substr(prefix.size()));
        const std::string path = event["path"];
        // A put at "/" replaces the whole view, and null there becomes {} so that later child
        // events still find an object to change. Any other path is used as one flat key: "/a" sets
        // or erases "a", while "/a/n" would make a key "a/n" and not match a nested result. The
        // view therefore comes out right only if events name whole children.
        if (path == "/") view = event["data"].is_null() ? json::object() : event["data"];
        else if (event["data"].is_null()) view.erase(path.substr(1));
        else view[path.substr(1)] = event["data"];
    }
    return view;
}

// Runs a database in a temporary directory on a loop the test pumps. The db member stands last so
// that it is destroyed first: it posts into loop, was given a pointer to verifier and keeps its
// file in dir.
class QueryStreamTest : public ::testing::Test {
protected:
    coretest::TempDir dir;
    Loop loop;
    FakeVerifier verifier;
    std::unique_ptr<RealtimeDatabase> db;

    void SetUp() override {
        EngineOptions options;
        options.file = dir.Path() / "db.sqlite";
        // Writing is allowed from the root down, since steps write "/.json" and "/elsewhere.json"
        // too. Reading is granted only at q, where the children the queries order by are indexed.
        options.rulesText = R"({"rules": {".write": true,
            "q": {".read": true, ".indexOn": ["g", "n", "x/y", ".value"]}}})";
        options.post = [this](std::function<void()> fn) { loop.Post(std::move(fn)); };
        options.nowMs = [] { return std::int64_t(500'000); };
        db = std::make_unique<RealtimeDatabase>(std::move(options));
        db->SetVerifier(&verifier);
    }
    // The refused flag is checked as soon as OpenStream returns, without pumping, so this notices
    // a refusal made during the call. A test that needs the first frame has to pump the loop for
    // it.
    std::shared_ptr<RecordingSink> Open(const Parameters& parameters) {
        auto sink = std::make_shared<RecordingSink>();
        HttpRequest request;
        request.method = "GET";
        request.path = "/q.json";
        request.query = parameters;
        bool refused = false;
        db->OpenStream(request, [&] { return sink; }, [&](HttpResponse) { refused = true; });
        EXPECT_FALSE(refused);
        return sink;
    }
    // Runs the same query as a plain GET, the reference a listener's view is held against. Null,
    // the answer for no match, is turned into {} as in ClientView.
    json Read(const Parameters& parameters) {
        HttpRequest request;
        request.method = "GET";
        request.path = "/q.json";
        request.query = parameters;
        json result;
        bool done = false;
        db->Handle(request, [&](HttpResponse r) {
            EXPECT_EQ(r.status, 200) << r.body;
            result = json::parse(r.body);
            done = true;
        });
        // The callback writes to locals of this function, so the loop has to run until the reply
        // is in before returning.
        EXPECT_TRUE(loop.RunUntil([&] { return done; }));
        return result.is_null() ? json::object() : result;
    }
    // Returns once the write is answered with 200. Frames it causes for listeners may still be on
    // their way, so callers pump for those.
    void Write(const std::string& method, const std::string& path, const std::string& body) {
        HttpRequest request;
        request.method = method;
        request.path = path;
        request.body = body;
        bool done = false;
        db->Handle(request, [&](HttpResponse r) {
            EXPECT_EQ(r.status, 200) << r.body;
            done = true;
        });
        ASSERT_TRUE(loop.RunUntil([&] { return done; }));
    }
};

TEST_F(QueryStreamTest, EveryListenerEndsUpHoldingTheQueryResultAfterEachWrite) {
    // Operands are JSON text, as in a URL: "\"a\"" is a string, while 4.0 and null are a number
    // and null.
    const std::pair<const char*, Parameters> queries[] = {
        {"g equal a", {{"orderBy", "\"g\""}, {"equalTo", "\"a\""}}},
        {"g equal b", {{"orderBy", "\"g\""}, {"equalTo", "\"b\""}}},
        {"n equal null (no n)", {{"orderBy", "\"n\""}, {"equalTo", "null"}}},
        {"n equal 4.0", {{"orderBy", "\"n\""}, {"equalTo", "4.0"}}},
        {"n from 2 to 5", {{"orderBy", "\"n\""}, {"startAt", "2"}, {"endAt", "5"}}},
        {"n from 4", {{"orderBy", "\"n\""}, {"startAt", "4"}}},
        {"x/y equal 1", {{"orderBy", "\"x/y\""}, {"equalTo", "1"}}},
        {"key from c", {{"orderBy", "\"$key\""}, {"startAt", "\"c\""}}},
        {"key equal b", {{"orderBy", "\"$key\""}, {"equalTo", "\"b\""}}},
        {"value equal 7", {{"orderBy", "\"$value\""}, {"equalTo", "7"}}},
        {"g first 2", {{"orderBy", "\"g\""}, {"limitToFirst", "2"}}},
        {"n last 1 up to 5", {{"orderBy", "\"n\""}, {"endAt", "5"}, {"limitToLast", "1"}}},
    };
    struct Step {
        const char* method;
        const char* path;
        const char* body;
    };
    // The steps build on each other, so their order matters. For "n from 2 to 5": b (3) and c (5)
    // match at first, d (4) joins, c leaves with 9, then the PATCH on q takes b out with 6 and
    // brings e in with 2, leaving d and e.
    const Step steps[] = {
        {"PUT", "/q.json", R"({"a": {"g": "a", "n": 1}, "b": {"g": "b", "n": 3}, "c": {"g": "a", "n": 5}})"},
        {"PUT", "/q/d.json", R"({"g": "b", "n": 4, "x": {"y": 1}})"},
        {"PATCH", "/q/a.json", R"({"g": "b"})"},                       // moves from one value to another
        {"PUT", "/q/c/n.json", "9"},                                   // a deep write leaves a range
        {"PATCH", "/q.json", R"({"e": {"g": "a", "n": 2}, "b/n": 6, "a": null})"}, // several children at once
        {"PUT", "/q/d/x/y.json", "2"},
        {"DELETE", "/q/d.json", ""},
        {"PUT", "/q/f.json", "7"},                                     // a child that is a plain value
        {"PATCH", "/.json", R"({"q/e/g": "c", "elsewhere": 1})"},      // an update above the node reaching in
        {"PUT", "/q/e.json", R"({"g": "c", "n": 2})"},                 // the value it already has
        {"PUT", "/elsewhere.json", "2"},                               // outside the node
        {"PUT", "/q.json", R"({"z": {"g": "a", "n": 4}, "y": {"n": 3}})"}, // the whole node replaced
        {"PUT", "/.json", R"({"q": {"w": {"g": "b"}}})"},              // the root replaced
        {"DELETE", "/q.json", ""},
    };
    // Listeners open before there is data, and sinks[i] belongs to queries[i]; the loop below
    // pairs them by index.
    std::vector<std::shared_ptr<RecordingSink>> sinks;
    for (const auto& [name, parameters] : queries) sinks.push_back(Open(parameters));
    for (const Step& step : steps) {
        Write(step.method, step.path, step.body);
        for (std::size_t i = 0; i < sinks.size(); ++i) {
            const json expected = Read(queries[i].second);
            // The outcome is left to the comparison below, which prints both sides if time runs
            // out. A step that does not touch this query passes at once.
            loop.RunUntil([&] { return ClientView(sinks[i]->frames) == expected; });
            EXPECT_EQ(ClientView(sinks[i]->frames), expected)
                << queries[i].first << " after " << step.method << " " << step.path << " " << step.body;
        }
    }
}

TEST_F(QueryStreamTest, AWriteReachesOnlyTheListenersWhoseResultItChanges) {
    std::vector<std::shared_ptr<RecordingSink>> sinks;
    for (int i = 0; i < 20; ++i) sinks.push_back(Open({{"orderBy", "\"g\""}, {"equalTo", "\"u" + std::to_string(i) + "\""}}));
    auto ranged = Open({{"orderBy", "\"n\""}, {"startAt", "10"}});
    // Every listener gets a first frame even though q is still empty; the counts start from that
    // one frame each.
    ASSERT_TRUE(loop.RunUntil([&] { return ranged->frames.size() == 1; }));
    auto counts = [&] {
        std::vector<std::size_t> n;
        for (auto& sink : sinks) n.push_back(sink->frames.size());
        n.push_back(ranged->frames.size());
        return n;
    };
    // Slots 0 to 19 are the listeners on "u0" to "u19", slot 20 the range.
    std::vector<std::size_t> expected(21, 1);
    ASSERT_TRUE(loop.RunUntil([&] { return counts() == expected; }));

    struct Case {
        const char* method;
        const char* path;
        const char* body;
        std::vector<int> reached; // listeners that get one frame; 20 is the range
    };
    // The cases follow one child, k, so each relies on the one before. In the third, n becomes 12:
    // k stays in u4's result with new content and enters the range from 10, so both hear of it.
    const Case cases[] = {
        {"PUT", "/q/k.json", R"({"g": "u3", "n": 1})", {3}},
        {"PATCH", "/q/k.json", R"({"g": "u4"})", {3, 4}},       // leaves one result, joins another
        {"PATCH", "/q/k.json", R"({"n": 12})", {4, 20}},        // changes inside one, joins the range
        {"PUT", "/q/k.json", R"({"g": "u4", "n": 12})", {}},     // the value it has
        {"PUT", "/q/other.json", R"({"g": "u9"})", {9}},
        {"DELETE", "/q/k.json", "", {4, 20}},
    };
    for (const Case& c : cases) {
        Write(c.method, c.path, c.body);
        for (int i : c.reached) ++expected[static_cast<std::size_t>(i)];
        // Frames leave in write order: once this one is seen, the earlier ones are in.
        Write("PUT", "/q/marker.json", R"({"g": "u19"})");
        Write("DELETE", "/q/marker.json", "");
        // The marker enters u19's result and leaves it again, which makes two frames. It has no n,
        // so the range is not reached.
        expected[19] += 2;
        // Waiting for at least the expected count lets a surplus frame show up in the comparison
        // below instead of as a timeout.
        ASSERT_TRUE(loop.RunUntil([&] { return sinks[19]->frames.size() >= expected[19]; }));
        EXPECT_EQ(counts(), expected) << c.method << " " << c.path << " " << c.body;
    }
}

} // namespace
} // namespace backend::database
