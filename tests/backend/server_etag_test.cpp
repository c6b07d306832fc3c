// Conditional REST requests of the realtime database: ETags on reads,
// if-none-match, and if-match on PUT and DELETE.

#include "server_test_support.h"

namespace backend::coretest {
namespace {

// Each test talks over HTTP to a running backend of its own, reading a node with the header below
// to get the tag of its present value. It then changes the data and sends the tag back in
// if-none-match or if-match to see whether the backend still takes it as current. Tags are
// compared only with one another, never with a literal, so the way they are computed may change
// without touching these tests.
const std::map<std::string, std::string> kAskForETag = {{"X-Firebase-ETag", "true"}};

class ETagTest : public ::testing::Test {
protected:
    // A wrong status is recorded but does not end the test: the fatal ASSERT macros cannot be used
    // in a function that returns a value.
    std::string TagOf(const std::string& target) {
        Reply reply = client.Send("GET", target, "", kAskForETag);
        EXPECT_EQ(reply.status, 200) << target << ": " << reply.body;
        return reply.headers["ETag"];
    }

    // The order of these three matters: the backend keeps its data under dir and the client needs
    // the backend's port. Destruction runs the other way, so the backend is gone before its
    // directory.
    TempDir dir;
    std::unique_ptr<RunningBackend> backend = std::make_unique<RunningBackend>(dir.Path() / "data", WriteRules(dir.Path()));
    HttpClient client{backend->Port()};
};

TEST_F(ETagTest, ReadsCarryATagOfTheValueWhenAskedFor) {
    client.Put("/open/a.json", R"({"x": 1, "y": [1, 2]})");
    // The same members as a.json in another order, so the equal tags below show that key order
    // does not count.
    client.Put("/open/b.json", R"({"y": [1, 2], "x": 1})");
    EXPECT_EQ(client.Get("/open/a.json").headers.count("ETag"), 0u) << "only when asked for";

    const std::string a = TagOf("/open/a.json");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(TagOf("/open/a.json"), a);
    EXPECT_EQ(TagOf("/open/b.json"), a) << "equal values have equal tags";
    EXPECT_NE(TagOf("/open/a/x.json"), a);
    EXPECT_EQ(TagOf("/open/none.json"), TagOf("/open/other-none.json")) << "every missing node has the tag of null";
    EXPECT_NE(TagOf("/open/none.json"), a);

    client.Put("/open/a/x.json", "2");
    EXPECT_NE(TagOf("/open/a.json"), a);
    client.Put("/open/a/x.json", "1");
    EXPECT_EQ(TagOf("/open/a.json"), a) << "the tag follows the value, not the history";
}

TEST_F(ETagTest, IfNoneMatchAnswers304WhileTheValueIsUnchanged) {
    client.Put("/open/items.json", R"({"a": {"score": 1}, "b": {"score": 2}})");
    const std::string tag = TagOf("/open/items.json");

    // This request does not send X-Firebase-ETag; if-none-match alone is enough to get the tag
    // back.
    Reply unchanged = client.Send("GET", "/open/items.json", "", {{"if-none-match", tag}});
    EXPECT_EQ(unchanged.status, 304);
    EXPECT_EQ(unchanged.body, "");
    EXPECT_EQ(unchanged.headers["ETag"], tag);

    client.Put("/open/items/c.json", R"({"score": 3})");
    Reply changed = client.Send("GET", "/open/items.json", "", {{"if-none-match", tag}});
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.Json()["c"]["score"], 3);
    EXPECT_NE(changed.headers["ETag"], tag);

    // A query's tag names its result: a change outside the result keeps it.
    const std::string top = "/open/items.json?orderBy=%22score%22&limitToLast=1";
    // The scores are a=1, b=2, c=3, so the result is c alone. Setting a to 0 leaves that result
    // and its tag as they were, while d with 9 takes c's place and changes it.
    const std::string queried = TagOf(top);
    client.Put("/open/items/a/score.json", "0");
    EXPECT_EQ(client.Send("GET", top, "", {{"if-none-match", queried}}).status, 304);
    client.Put("/open/items/d.json", R"({"score": 9})");
    EXPECT_EQ(client.Send("GET", top, "", {{"if-none-match", queried}}).status, 200);
}

TEST_F(ETagTest, IfMatchAppliesAWriteOnlyOverTheValueItNames) {
    client.Put("/open/stock.json", R"({"left": 5})");
    const std::string read = TagOf("/open/stock.json");
    client.Put("/open/stock/left.json", "2"); // another writer

    Reply stale = client.Send("PUT", "/open/stock.json", R"({"left": 4})", {{"if-match", read}});
    EXPECT_EQ(stale.status, 412);
    EXPECT_EQ(stale.Json(), json::parse(R"({"left": 2})")) << "the refusal carries the current value";
    // The refusal's own tag lets the writer try again without another read, as the next PUT does.
    const std::string current = stale.headers["ETag"];
    EXPECT_EQ(current, TagOf("/open/stock.json"));
    EXPECT_EQ(client.Get("/open/stock.json").Json(), json::parse(R"({"left": 2})"));

    Reply applied = client.Send("PUT", "/open/stock.json", R"({"left": 1})", {{"if-match", current}});
    EXPECT_EQ(applied.status, 200) << applied.body;
    EXPECT_EQ(applied.Json(), json::parse(R"({"left": 1})"));
    EXPECT_EQ(applied.headers["ETag"], TagOf("/open/stock.json")) << "the reply names the new value's tag";

    // `current` names {"left": 2}, but the node now holds 1, so the delete is refused until it
    // carries the tag from the PUT's reply.
    EXPECT_EQ(client.Send("DELETE", "/open/stock.json", "", {{"if-match", current}}).status, 412);
    EXPECT_EQ(client.Get("/open/stock.json").Json(), json::parse(R"({"left": 1})"));
    EXPECT_EQ(client.Send("DELETE", "/open/stock.json", "", {{"if-match", applied.headers["ETag"]}}).status, 200);
    EXPECT_EQ(client.Get("/open/stock.json").body, "null");

    // The tag of nothing: create only if still absent.
    const std::string absent = TagOf("/open/claim.json");
    EXPECT_EQ(client.Send("PUT", "/open/claim.json", R"("first")", {{"if-match", absent}}).status, 200);
    Reply second = client.Send("PUT", "/open/claim.json", R"("second")", {{"if-match", absent}});
    EXPECT_EQ(second.status, 412);
    EXPECT_EQ(second.Json(), "first");
}

TEST_F(ETagTest, RulesComeFirstAndA412ShowsOnlyWhatTheWriterMayRead) {
    client.Put("/open/x.json", "1");
    const std::string stale = TagOf("/open/x.json");
    client.Put("/open/x.json", "2");

    // "guarded" nodes may be written by anyone but read only while visible.
    ASSERT_EQ(client.Put("/guarded/g.json", R"({"visible": false, "secret": "s"})").status, 200);
    // The tag of 1, taken from another node, cannot match here. As equal values have equal tags,
    // sending the current one would let the writer check guesses at the hidden value.
    Reply hidden = client.Send("PUT", "/guarded/g.json", R"({"visible": false})", {{"if-match", stale}});
    EXPECT_EQ(hidden.status, 412);
    EXPECT_EQ(hidden.headers.count("ETag"), 0u);
    EXPECT_EQ(hidden.body.find("secret"), std::string::npos) << hidden.body;
    EXPECT_FALSE(hidden.Error().empty());

    // A write the rules refuse is refused for that, whatever its tag.
    Reply refused = client.Send("PUT", "/users/someone.json", R"({"name": "x"})", {{"if-match", stale}});
    // The tag does not match this absent node either, so 401 instead of 412 shows which check came
    // first.
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.Error(), "Permission denied");
}

} // namespace
} // namespace backend::coretest
