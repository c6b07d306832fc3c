/*
 * Runs chunked HTTP requests against small loopback servers and checks what reaches the caller's
 * handlers: the head, the body in pieces, then one end. Recorder writes each call into a Seen, and
 * PumpUntil ticks the Scene, which is what makes the handlers run, until a condition on that Seen
 * holds. The tests then compare order, content and status, and look at whether the scene still
 * needs real time and whether the client has let go of the request. Seen is captured by reference,
 * so it is declared before the request handle that feeds it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/platform/HttpTestRun.h"

using platform::HttpRequest;
using platform::HttpResponse;

namespace {

class HttpChunkedRequests : public ::testing::Test, protected HttpTestRun {
protected:
    // What a chunked request delivered: "o" (open), "c" (chunk), "e" (end)
    // in the order they came, the pump each chunk came in, and the pieces.
    struct Seen {
        // For a body that came in three pieces this reads "occce".
        std::string order;
        std::vector<std::string> chunks;
        std::string body;
        std::optional<HttpResponse> head, end;
        // Each chunk ANDs its own reading into this, so a single false sticks. With no chunks it
        // stays true, which is why the test using it also checks that chunks came.
        bool heldDuringChunks = true; // the clock stayed real while chunks came
    };
    // The handlers keep a reference to seen and, for the chunk handler, to the fixture, so both
    // must outlive the request.
    platform::StreamHandlers Recorder(Seen& seen) {
        return {
            [&seen](const HttpResponse& head) {
                seen.order += 'o';
                seen.head = head;
            },
            [this, &seen](std::string_view chunk) {
                seen.order += 'c';
                // The chunk is a view, so its bytes are copied here rather than kept as a pointer
                // into a buffer the test does not own.
                seen.chunks.emplace_back(chunk);
                seen.body += chunk;
                seen.heldDuringChunks = seen.heldDuringChunks && Scene.NeedsRealTime();
            },
            [&seen](const HttpResponse& end) {
                seen.order += 'e';
                seen.end = end;
            },
        };
    }
    // Each step advances the scene by a sixtieth of a second, while the limit counts wall time,
    // because the servers work in real time.
    bool PumpUntil(const std::function<bool()>& done, double wallSeconds = 10) {
        return testsupport::PumpUntil([this] { Scene.Tick(1.0 / 60); }, done, wallSeconds);
    }
};

// Text that differs everywhere, so a lost, doubled or reordered piece shows.
std::string NumberedLines(std::size_t size) {
    // A line is 25 characters plus the digits of its number. The loop stops after the line that
    // reaches the size, so it overruns by less than the 32 spare bytes reserved, and resize cuts
    // that last line short. The text is therefore not whole JSON, which is fine for a byte-by-byte
    // comparison.
    std::string text;
    text.reserve(size + 32);
    for (int line = 0; text.size() < size; ++line) text += "{\"item\":" + std::to_string(line) + ",\"name\":\"Shirt\"}\n";
    text.resize(size);
    return text;
}

TEST_F(HttpChunkedRequests, ALargeBodyArrivesInPiecesOverSeveralPumpsThenEndsOnce) {
    const std::string body = NumberedLines(4u << 20);
    loopback::Server server([&body](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n");
        // Gives the client time to report the head while the body is still to come. Without the
        // pause the request could already be over when the test checks that the scene still needs
        // real time.
        c.Sleep(std::chrono::milliseconds(100));
        constexpr std::size_t piece = 1u << 20;
        // The 4 MB body goes out as four writes of 1 MB. A failed write means the client is gone,
        // so the handler gives up.
        for (std::size_t at = 0; at < body.size(); at += piece) {
            if (!c.Write(std::string_view(body).substr(at, piece))) return;
            c.Sleep(std::chrono::milliseconds(20));
        }
    });
    Seen seen;
    auto request = Http.StartChunked(HttpRequest::Get(server.Url("/ShopItemData.json")), Recorder(seen));
    EXPECT_TRUE(request.IsOpen());
    ASSERT_TRUE(PumpUntil([&] { return seen.head.has_value(); }));
    EXPECT_EQ(seen.head->Status, 200);
    EXPECT_EQ(seen.head->Header("content-type").value_or(""), "application/json");
    // Unlike an event stream, the head does not let the clock run fast.
    EXPECT_TRUE(Scene.NeedsRealTime());

    ASSERT_TRUE(PumpUntil([&] { return seen.end.has_value(); }, 30));
    EXPECT_EQ(seen.end->Error, "");
    EXPECT_EQ(seen.end->Status, 200);
    EXPECT_TRUE(seen.end->Body.empty()); // the body went to the chunks only
    EXPECT_EQ(seen.body.size(), body.size());
    // Compared inside EXPECT_TRUE, so a mismatch prints the short message and not two texts of 4
    // MB.
    EXPECT_TRUE(seen.body == body) << "the pieces do not make up the body";
    EXPECT_GT(seen.chunks.size(), 1u);
    // Built from the number of chunks received: exactly one open before them and one end after
    // them, however the transfer was cut up.
    EXPECT_EQ(seen.order, "o" + std::string(seen.chunks.size(), 'c') + "e");
    // The server writes 1 MB at a time: it comes in chunks of bounded size
    // (about 256 KB, plus at most one read of curl's), never held whole.
    for (const auto& chunk : seen.chunks) EXPECT_LE(chunk.size(), 512u << 10);
    EXPECT_TRUE(seen.heldDuringChunks);
    EXPECT_FALSE(Scene.NeedsRealTime());
    EXPECT_FALSE(request.IsOpen());
    EXPECT_EQ(Http.ActiveCount(), 0u);
}

// The packed bytes are given with their length, 52, because they contain zeros: built from the
// bare literal, the string would stop before its fourth byte.
TEST_F(HttpChunkedRequests, ACompressedBodyArrivesUnpacked) {
    // gzip of the JSON below.
    static const std::string packed(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\x56\x72\x34\x54\xb2\xaa\x56\xf2\x4b\xcc\x4d\x55\xb2\x52\x0a\xce\xc8"
        "\x2c\x2a\x51\xaa\xd5\x51\x72\x34\xc2\x2a\x6a\x8c\x29\x5a\x0b\x00\x31\x25\x05\x2b\x43\x00\x00\x00",
        52);
    loopback::Server server([](const loopback::ReceivedRequest& r, loopback::Connection& c) {
        // The reply is compressed only if the request offered gzip. The 200 checked below
        // therefore also shows that the client sent that header by itself, since the test sets
        // none.
        if (r.Header("Accept-Encoding").find("gzip") == std::string::npos) c.Write(loopback::Reply(406, "no gzip"));
        else c.Write(loopback::Reply(200, packed, "application/json", "Content-Encoding: gzip\r\n"));
    });
    Seen seen;
    auto request = Http.StartChunked(HttpRequest::Get(server.Url()), Recorder(seen));
    ASSERT_TRUE(PumpUntil([&] { return seen.end.has_value(); }));
    EXPECT_EQ(seen.head->Status, 200);
    EXPECT_EQ(seen.body, R"({"A1":{"Name":"Shirt"},"A2":{"Name":"Shirt"},"A3":{"Name":"Shirt"}})");
    EXPECT_EQ(seen.end->Error, "");
}

// A 401 is still a complete HTTP answer: the body takes the normal chunk path, and Error stays
// empty because the transport did its work. Callers have to look at Status to tell it from a
// success.
TEST_F(HttpChunkedRequests, AnErrorStatusOpensWithThatStatusAndHandsItsBodyOver) {
    loopback::Server server([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(loopback::Reply(401, "{\"error\":\"Permission denied\"}", "application/json"));
    });
    Seen seen;
    auto request = Http.StartChunked(HttpRequest::Get(server.Url()), Recorder(seen));
    ASSERT_TRUE(PumpUntil([&] { return seen.end.has_value(); }));
    EXPECT_EQ(seen.head->Status, 401);
    EXPECT_EQ(seen.body, "{\"error\":\"Permission denied\"}");
    EXPECT_EQ(seen.end->Error, "");
    EXPECT_EQ(seen.end->Status, 401);
}

// The request's time-out covers the whole transfer: neither a stall after the
// head nor a body that keeps trickling in (which an event stream's idle
// limit would allow) outlasts it.
TEST_F(HttpChunkedRequests, FailuresEndWithTheTransportMessageAfterWhatArrived) {
    // Announces 100000 bytes, far more than the servers below send before the request ends, so the
    // body stays incomplete in each case.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n";
    loopback::Server cut([&head](const loopback::ReceivedRequest&, loopback::Connection& c) { c.Write(head + "only ten b"); });
    loopback::Server stalls([&head](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(head + "first");
        c.Sleep(std::chrono::seconds(30));
    });
    loopback::Server trickles([&head](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(head);
        // One byte every 50 ms keeps the connection busy: about 12 bytes pass before the 0.6 s
        // time-out, and the whole body would need over 80 minutes. The loop stops when a write or
        // sleep reports false.
        while (c.Write("x") && c.Sleep(std::chrono::milliseconds(50))) {
        }
    });
    struct Case {
        std::string name, url;
        bool opens;
        std::string timeOutWord; // in the message, when the time-out ended it
    };
    std::vector<Case> cases = {
        {"closed port", "http://127.0.0.1:" + std::to_string(loopback::ClosedPort()) + "/", false, ""},
        {"closed before the announced length", cut.Url(), true, ""},
        {"stalls after the head", stalls.Url(), true, "timed out"},
        {"trickles past the time-out", trickles.Url(), true, "timed out"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        auto started = std::chrono::steady_clock::now();
        auto request = Http.StartChunked(HttpRequest::Get(c.url).WithTimeout(0.6), Recorder(seen));
        ASSERT_TRUE(PumpUntil([&] { return seen.end.has_value(); }, 10));
        double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Well under the 30 seconds the stalling server would sleep, so the end must have come
        // from the client's side.
        EXPECT_LT(waited, 5.0);
        EXPECT_TRUE(seen.end->NetworkFailed());
        EXPECT_EQ(seen.head.has_value(), c.opens);
        // A failure after the head keeps the status already received; with no connection there was
        // none, and it stays 0.
        EXPECT_EQ(seen.end->Status, c.opens ? 200 : 0);
        EXPECT_EQ(seen.order.back(), 'e');
        // The first 'e' must also be the last character, so there is exactly one end. "oce" passes
        // with index 2 of size 3; "oece" would fail with 1 against 3.
        EXPECT_EQ(seen.order.find('e'), seen.order.size() - 1);
        if (!c.timeOutWord.empty()) {
            // Allows 10 ms below the 0.6 s time-out for differences between clocks.
            EXPECT_GE(waited, 0.59);
            EXPECT_NE(seen.end->Error.find(c.timeOutWord), std::string::npos) << seen.end->Error;
        }
        EXPECT_FALSE(Scene.NeedsRealTime());
    }
}

TEST_F(HttpChunkedRequests, AHandlerMayCloseItsOwnRequest) {
    // A reply that keeps coming until the client hangs up.
    loopback::Server endless([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\nConnection: close\r\n\r\n");
        // Pieces of 64 KB at least 5 ms apart need more than seven seconds for the announced
        // length, so the client hangs up long before the body could be complete.
        const std::string piece(64 << 10, 'x');
        while (c.Write(piece) && c.Sleep(std::chrono::milliseconds(5))) {
        }
    });
    // A whole reply whose last chunk and end come in the same pump.
    loopback::Server small([](const loopback::ReceivedRequest&, loopback::Connection& c) { c.Write(loopback::Reply(200, "all of it")); });
    enum class Where { Open, Chunk };
    struct Case {
        std::string name;
        const loopback::Server& server;
        Where where;
        bool dropHandle; // replaces the handle instead of calling Close
    };
    std::vector<Case> cases = {
        {"closed in OnOpen", endless, Where::Open, false},
        {"closed in OnChunk", endless, Where::Chunk, false},
        {"handle dropped in OnChunk", endless, Where::Chunk, true},
        {"closed in OnChunk with the end in view", small, Where::Chunk, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        auto record = Recorder(seen);
        // Declared ahead of the handlers because they close it through a reference. They run from
        // a pump, so the assignment below is done before the first of them is called.
        platform::HttpStream request;
        auto close = [&] {
            // Assigning an empty handle destroys the old one while its own chunk handler is still
            // running, so the client must survive losing the handle in the middle of a call.
            if (c.dropHandle) request = platform::HttpStream();
            else request.Close();
        };
        request = Http.StartChunked(HttpRequest::Get(c.server.Url()),
                                    {[&](const HttpResponse& head) {
                                         record.OnOpen(head);
                                         if (c.where == Where::Open) close();
                                     },
                                     [&](std::string_view chunk) {
                                         record.OnChunk(chunk);
                                         if (c.where == Where::Chunk) close();
                                     },
                                     record.OnEnd});
        ASSERT_TRUE(PumpUntil([&] { return !request.IsOpen(); }));
        // Pumps on after the close, so a late chunk or end would still show up in order.
        RunFor(0.1);
        // A request closed by its owner gets no end call. With the small reply that holds even
        // though the end was ready in the same pump: "oc", not "oce".
        EXPECT_EQ(seen.order, c.where == Where::Open ? "o" : "oc");
        EXPECT_EQ(Http.ActiveCount(), 0u);
        EXPECT_FALSE(Scene.NeedsRealTime());
    }
    // The endless server saw each of its three clients hang up.
    ASSERT_TRUE(PumpUntil([&] { return endless.OpenConnections() == 0; }));
}

} // namespace
