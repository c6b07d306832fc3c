// Event streams at the database level, with a clock and tokens the test
// controls: auth_revoked when the token expires, keep-alive timing, the
// frames a write produces for listeners above and below it.

#include <gtest/gtest.h>

#include "backend/database/RealtimeDatabase.h"
#include "database_stream_support.h"
#include "server_test_support.h"

namespace backend::database {
namespace {

using streamtest::FakeVerifier;
using streamtest::Loop;
using streamtest::RecordingSink;

// Runs a RealtimeDatabase on a temporary file, with its posted work going to a Loop that the test
// drives. Listeners come in through OpenStream and record what they are sent, writes go through
// Handle, and expiry and keep-alive move when a test calls Tick with a time of its own. A posted
// step runs when the loop does, so a test waits with RunUntil before it looks at frames.
class DatabaseStreamTest : public ::testing::Test {
protected:
    coretest::TempDir dir;
    Loop loop;
    FakeVerifier verifier;
    // Declared last so that it is destroyed first, while the loop, the verifier and the directory
    // it was given still exist.
    std::unique_ptr<RealtimeDatabase> db;

    void SetUp() override {
        EngineOptions options;
        options.file = dir.Path() / "db.sqlite";
        // Reading needs a token whose uid matches the path, while writing is open to anyone. That
        // is why Open sends a token and Write sends none.
        options.rulesText = R"({"rules": {"u": {"$uid": {".read": "auth.uid == $uid", ".write": true}}}})";
        options.post = [this](std::function<void()> fn) { loop.Post(std::move(fn)); };
        options.nowMs = [] { return std::int64_t(500'000); };
        db = std::make_unique<RealtimeDatabase>(std::move(options));
        db->SetVerifier(&verifier);
    }
    std::shared_ptr<RecordingSink> Open(const std::string& path) {
        auto sink = std::make_shared<RecordingSink>();
        HttpRequest request;
        request.method = "GET";
        request.path = path;
        request.query["auth"] = "good";
        bool refused = false;
        db->OpenStream(request, [&] { return sink; }, [&](HttpResponse) { refused = true; });
        // Catches a refusal made during OpenStream. One that came later would show up as a missing
        // first frame in the caller's wait.
        EXPECT_FALSE(refused);
        return sink;
    }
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
        // Returning after the reply keeps done alive for the callback and lets the caller count on
        // the write having been applied.
        ASSERT_TRUE(loop.RunUntil([&] { return done; }));
    }
};

TEST_F(DatabaseStreamTest, ListenersAboveAndBelowGetRelativePaths) {
    Write("PUT", "/u/u1.json", R"({"a": {"b": 1}})");
    auto top = Open("/u/u1.json");
    auto deep = Open("/u/u1/a/b.json");
    // Both first puts must have arrived before the PATCH, or the frames at index 1 below would not
    // be the ones it caused.
    ASSERT_TRUE(loop.RunUntil([&] { return top->frames.size() == 1 && deep->frames.size() == 1; }));
    EXPECT_EQ(deep->frames[0], "event: put\ndata: {\"path\":\"/\",\"data\":1}\n\n");

    Write("PATCH", "/u/u1/a.json", R"({"b": 2, "c": 3})");
    ASSERT_TRUE(loop.RunUntil([&] { return top->frames.size() == 2 && deep->frames.size() == 2; }));
    EXPECT_EQ(top->frames[1], "event: patch\ndata: {\"path\":\"/a\",\"data\":{\"b\":2,\"c\":3}}\n\n");
    // For the listener below, the update replaced its whole node.
    EXPECT_EQ(deep->frames[1], "event: put\ndata: {\"path\":\"/\",\"data\":2}\n\n");
}

TEST_F(DatabaseStreamTest, ListenersOfANodeShareOneFirstPutUntilAWriteTouchesIt) {
    Write("PUT", "/u/u1.json", R"({"a": {"b": 1}, "c": 2})");
    auto first = Open("/u/u1.json");
    auto second = Open("/u/u1.json");
    ASSERT_TRUE(loop.RunUntil([&] { return first->sent.size() == 1 && second->sent.size() == 1; }));
    // Compares the pointers, not the text, so two separate copies with equal content would fail
    // here.
    EXPECT_EQ(first->sent[0], second->sent[0]); // one copy of the node, not one per listener

    struct Case {
        const char* method;
        const char* path;
        const char* body;
        bool shared; // whether a listener opened after the write still gets the frame before it
        const char* seen;
    };
    const Case cases[] = {
        {"PUT", "/u/u2.json", "1", true, R"("c":2)"},              // elsewhere
        {"PUT", "/u/u1/c.json", "3", false, R"("c":3)"},           // below
        {"PATCH", "/u/u1/a.json", R"({"b": 5})", false, R"("b":5)"},
        {"PUT", "/u/u1.json", R"({"d": 4})", false, R"("d":4)"},   // the node itself
    };
    // Moves on with the cases, so their order matters: the PATCH row is compared with the frame
    // that already holds "c":3, not with the very first one.
    auto before = first;
    for (const auto& c : cases) {
        Write(c.method, c.path, c.body);
        auto after = Open("/u/u1.json");
        ASSERT_TRUE(loop.RunUntil([&] { return after->sent.size() == 1; })) << c.path;
        EXPECT_EQ(after->sent[0] == before->sent[0], c.shared) << c.method << " " << c.path;
        EXPECT_NE(after->sent[0]->find(c.seen), std::string::npos) << c.method << " " << c.path << ": " << *after->sent[0];
        before = after;
    }
}

TEST_F(DatabaseStreamTest, AuthRevokedWhenTheTokenExpires) {
    auto sink = Open("/u/u1.json");
    ASSERT_TRUE(loop.RunUntil([&] { return sink->frames.size() == 1; }));
    // The token's last valid moment: 999 leaves the stream open, and 1000 already counts as
    // expired.
    db->Streams().Tick(999, 30);
    EXPECT_FALSE(sink->closed);
    db->Streams().Tick(1000, 30);
    ASSERT_TRUE(loop.RunUntil([&] { return sink->closed; }));
    EXPECT_EQ(sink->frames.back(), "event: auth_revoked\ndata: \"credential is no longer valid\"\n\n");
    EXPECT_EQ(db->Streams().Count(), 0u);
}

TEST_F(DatabaseStreamTest, KeepAliveEveryInterval) {
    auto sink = Open("/u/u1.json");
    ASSERT_TRUE(loop.RunUntil([&] { return sink->frames.size() == 1; }));
    db->Streams().Tick(100, 30);
    db->Streams().Tick(129, 30);
    // The first Tick, at 100, sends nothing and starts the interval. At 129 only 29 have passed;
    // at 130 the full 30 have, and the frame is there without running the loop.
    EXPECT_EQ(sink->frames.size(), 1u);
    db->Streams().Tick(130, 30);
    ASSERT_EQ(sink->frames.size(), 2u);
    EXPECT_EQ(sink->frames[1], "event: keep-alive\ndata: null\n\n");
}

} // namespace
} // namespace backend::database
