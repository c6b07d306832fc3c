/*
 * Exercises long-lived event streams over loopback servers: opening, delivery in chunks, closing
 * from either side, idle limits and failures. Recorder passes each raw chunk to an
 * EventStreamParser and stores both the chunks and the events that come out, so a test can check
 * transport and parsing apart. Handlers run while RunUntil drives the scene. A stream holds the
 * clock to real time while it is connecting and releases it once the head has arrived. Closing or
 * dropping the handle ends it without an end call, whereas an end from the server or the transport
 * is reported through OnEnd.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/http/EventStreamParser.h"
#include "tests/platform/HttpTestRun.h"

using platform::HttpRequest;
using platform::HttpResponse;
using platform::ServerEvent;

namespace {

class HttpStreams : public ::testing::Test, protected HttpTestRun {
protected:
    // What a stream delivered, in order.
    struct Seen {
        std::vector<std::string> chunks;
        std::vector<ServerEvent> events;
        std::optional<HttpResponse> head, end;
        int opens = 0;
    };
    platform::StreamHandlers Recorder(Seen& seen) {
        // One parser for each recorded stream, because a line or event cut off by one chunk has to
        // wait there for the next. The chunk handler shares ownership, so the parser lives as long
        // as the handler or a copy of it.
        auto parser = std::make_shared<platform::EventStreamParser>();
        return {
            [&seen](const HttpResponse& head) {
                seen.head = head;
                ++seen.opens;
            },
            [&seen, parser](std::string_view chunk) {
                seen.chunks.emplace_back(chunk);
                // One chunk may complete several events or none, so the number of events says
                // nothing about the number of chunks.
                for (auto& e : parser->Feed(chunk)) seen.events.push_back(e);
            },
            [&seen](const HttpResponse& end) { seen.end = end; },
        };
    }
};

TEST_F(HttpStreams, ChunksSplitAnywhereBecomeWholeEventsAndTheEndIsReported) {
    // The head alone first, then pieces that cut lines and events apart.
    loopback::Server server([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(loopback::EventStreamHead());
        // Holds the body back so that the test can see the stream open with no chunks yet.
        c.Sleep(std::chrono::milliseconds(150));
        // The first cut falls inside a data line, the second between the \r and \n of one line
        // ending, and the third after a comment line, which yields no event. The last piece uses
        // bare \n endings. Together they make two events, put and patch.
        for (std::string piece : {"event: put\r\ndata: {\"path\":\"/\",", "\"data\":{\"a\":1}}\r", "\n\r\n: ping\n", "event: patch\ndata: {\"path\":\"/a\"}\n\n"}) {
            c.Write(piece);
            c.Sleep(std::chrono::milliseconds(40));
        }
    });
    Seen seen;
    auto stream = Http.OpenStream(HttpRequest::Get(server.Url("/Shop.json")).WithHeader("Accept", "text/event-stream"), Recorder(seen));
    EXPECT_TRUE(Scene.NeedsRealTime()); // connecting counts as outstanding
    ASSERT_TRUE(RunUntil([&] { return seen.head.has_value(); }));
    EXPECT_EQ(seen.head->Status, 200);
    EXPECT_EQ(seen.head->Header("content-type").value_or(""), "text/event-stream");
    EXPECT_TRUE(seen.chunks.empty());
    EXPECT_FALSE(Scene.NeedsRealTime()); // an open stream does not
    EXPECT_TRUE(stream.IsOpen());

    ASSERT_TRUE(RunUntil([&] { return seen.end.has_value(); }));
    EXPECT_EQ(seen.opens, 1);
    // Not exactly four: the network may join neighbouring pieces, so the test asks only that the
    // body did not come as one.
    EXPECT_GE(seen.chunks.size(), 2u);
    std::vector<ServerEvent> expected = {{"put", "{\"path\":\"/\",\"data\":{\"a\":1}}", ""}, {"patch", "{\"path\":\"/a\"}", ""}};
    EXPECT_EQ(seen.events, expected);
    // The server closing after its last event is a normal end, so there is no transport message.
    EXPECT_EQ(seen.end->Error, "");
    EXPECT_EQ(seen.end->Status, 200);
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(Http.ActiveCount(), 0u);
}

TEST_F(HttpStreams, ALargeEventWrittenAtOnceComesInBoundedChunks) {
    // A listener's first event carries the whole node: it must not be held
    // twice over (the chunk and the parser's line) as one piece.
    std::string data = "{\"path\":\"/\",\"data\":\"" + std::string(3u << 20, 'x') + "\"}";
    loopback::Server server([&data](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(loopback::EventStreamHead());
        c.Sleep(std::chrono::milliseconds(100));
        c.Write("event: put\ndata: " + data + "\n\n");
    });
    Seen seen;
    auto stream = Http.OpenStream(HttpRequest::Get(server.Url()), Recorder(seen));
    ASSERT_TRUE(RunUntil([&] { return seen.end.has_value(); }));
    // The event spans many chunks, yet the parser must give it out once and whole, after the blank
    // line that ends it.
    ASSERT_EQ(seen.events.size(), 1u);
    EXPECT_TRUE(seen.events[0].Data == data);
    // With the 512 KB bound checked below, an event of just over 3 MB needs at least seven chunks.
    EXPECT_GT(seen.chunks.size(), 1u);
    for (const auto& chunk : seen.chunks) EXPECT_LE(chunk.size(), 512u << 10); // about 256 KB, plus one read of curl's
}

TEST_F(HttpStreams, CloseStopsTheTransferWithoutAnEndCall) {
    loopback::Server server([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(loopback::EventStreamHead() + "event: keep-alive\ndata: null\n\n");
        c.WaitForClientClose();
    });
    Seen seen;
    auto stream = Http.OpenStream(HttpRequest::Get(server.Url()), Recorder(seen));
    ASSERT_TRUE(RunUntil([&] { return seen.events.size() == 1; }));
    stream.Close();
    EXPECT_FALSE(stream.IsOpen());
    // The close must reach the server as well, not just the handle; the frames after it give an
    // unwanted end call time to show.
    ASSERT_TRUE(RunUntil([&] { return server.ClientCloses() == 1; }));
    RunFor(0.05);
    EXPECT_FALSE(seen.end.has_value());

    // Dropping the handle closes the stream too.
    {
        auto dropped = Http.OpenStream(HttpRequest::Get(server.Url()), {});
        // Counts the first stream's request too. Waiting for it makes sure the second connection
        // is really up before the handle goes out of scope at the brace.
        ASSERT_TRUE(RunUntil([&] { return server.Requests().size() == 2; }));
    }
    EXPECT_EQ(Http.ActiveCount(), 0u);
    ASSERT_TRUE(RunUntil([&] { return server.ClientCloses() == 2; }));
}

TEST_F(HttpStreams, AHandlerMayCloseItsOwnStream) {
    loopback::Server server([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(loopback::EventStreamHead() + "data: one\n\n");
        c.WaitForClientClose();
    });
    // Declared first because the chunk handler closes it by reference; it holds the new handle
    // before a pump can call that handler. The open and end handlers are null here, so the client
    // has to do without them.
    platform::HttpStream stream;
    int chunks = 0;
    stream = Http.OpenStream(HttpRequest::Get(server.Url()), {nullptr, [&](std::string_view) {
                                                                  ++chunks;
                                                                  stream.Close();
                                                              },
                                                              nullptr});
    ASSERT_TRUE(RunUntil([&] { return chunks > 0; }));
    // Further frames would raise the counter if the stream went on delivering after closing
    // itself.
    RunFor(0.05);
    EXPECT_EQ(chunks, 1);
    EXPECT_FALSE(stream.IsOpen());
}

// A handler that starts a request sets curl going at once, which may read
// more of the stream while the handler still runs: none of it is lost.
TEST_F(HttpStreams, WhatArrivesWhileAHandlerStartsARequestIsDeliveredNext) {
    loopback::Server server([](const loopback::ReceivedRequest& r, loopback::Connection& c) {
        // One server plays both parts: the short reply for /other, and the stream for any other
        // target.
        if (r.Target == "/other") {
            c.Write(loopback::Reply(200, "other"));
            return;
        }
        c.Write(loopback::EventStreamHead() + "data: one\n\n");
        // Shorter than the handler's 200 ms sleep, so the second event is waiting on the socket
        // when the handler sends its request.
        c.Sleep(std::chrono::milliseconds(50));
        c.Write("data: two\n\n");
        c.WaitForClientClose();
    });
    Seen seen;
    auto record = Recorder(seen);
    engine::Task<HttpResponse> other;
    auto stream = Http.OpenStream(HttpRequest::Get(server.Url("/stream")), {record.OnOpen, [&](std::string_view chunk) {
                                                                                 record.OnChunk(chunk);
                                                                                 // The chunk is recorded first, so the size is 1
                                                                                 // during the first call only. Later chunks must not
                                                                                 // sleep or send again.
                                                                                 if (seen.chunks.size() != 1) return;
                                                                                 // "two" is on the socket by now.
                                                                                 std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                                                                 // The send may make curl read "two" while the
                                                                                 // handler for "one" is still on the stack. Those
                                                                                 // bytes have to be kept and delivered after it
                                                                                 // returns, not dropped or passed in by a nested
                                                                                 // call.
                                                                                 other = Http.Send(HttpRequest::Get(server.Url("/other")));
                                                                             },
                                                                             record.OnEnd});
    ASSERT_TRUE(RunUntil([&] { return seen.events.size() == 2; }, 5)) << seen.events.size() << " events";
    EXPECT_EQ(seen.events[0].Data, "one");
    EXPECT_EQ(seen.events[1].Data, "two");
    ASSERT_TRUE(RunUntil([&] { return other.IsCompleted(); }));
    EXPECT_EQ(other.Result().Body, "other");
}

TEST_F(HttpStreams, FailuresEndTheStreamWithTheTransportMessage) {
    loopback::Server silent([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(loopback::EventStreamHead());
        // Sends nothing after the head for 20 s, far beyond the idle limit of 1 s used below, so
        // the client has to end the stream itself.
        c.Sleep(std::chrono::seconds(20));
    });
    loopback::Server cut([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        // In chunked encoding a chunk of size zero marks the end of the body. The connection
        // closes without one, so this counts as a failure, unlike a plain close after an unmarked
        // body.
        c.Write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n5\r\ndata:");
    });
    struct Case {
        std::string name, url;
        bool opens;
    };
    std::vector<Case> cases = {
        {"closed port", "http://127.0.0.1:" + std::to_string(loopback::ClosedPort()) + "/", false},
        {"silent past the idle limit", silent.Url(), true},
        {"cut mid-chunk", cut.Url(), true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        auto stream = Http.OpenStream(HttpRequest::Get(c.url), Recorder(seen), 1.0);
        ASSERT_TRUE(RunUntil([&] { return seen.end.has_value(); }, 10));
        EXPECT_TRUE(seen.end->NetworkFailed());
        // OnOpen is called only if a head arrived. The status follows the same line: 200 when the
        // stream had opened, 0 when the port was closed.
        EXPECT_EQ(seen.opens, c.opens ? 1 : 0);
        EXPECT_EQ(seen.end->Status, c.opens ? 200 : 0);
    }
}

TEST_F(HttpStreams, KeepAlivesWithinTheIdleLimitKeepTheStreamOpen) {
    loopback::Server server([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(loopback::EventStreamHead());
        // A pause of 300 ms stays under the limit of 1 s, and each event starts the idle time
        // afresh. Eight events have seven pauses between them, at least 2.1 s, so a limit on the
        // total time would have ended the stream.
        while (c.Write("event: keep-alive\ndata: null\n\n") && c.Sleep(std::chrono::milliseconds(300))) {
        }
    });
    Seen seen;
    auto stream = Http.OpenStream(HttpRequest::Get(server.Url()), Recorder(seen), 1.0);
    // Eight keep-alives 300 ms apart span more than twice the idle limit, however slow the machine.
    ASSERT_TRUE(RunUntil([&] { return seen.events.size() >= 8 || seen.end.has_value(); }, 30));
    // The wait above also stops at an end, so a stream that broke off fails here at once instead
    // of after 30 s.
    EXPECT_FALSE(seen.end.has_value());
    EXPECT_TRUE(stream.IsOpen());
}

TEST_F(HttpStreams, AnErrorStatusOpensWithThatStatusAndItsBody) {
    loopback::Server server([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(loopback::Reply(401, "{\"error\":\"Permission denied\"}", "application/json"));
    });
    Seen seen;
    auto stream = Http.OpenStream(HttpRequest::Get(server.Url()), Recorder(seen));
    ASSERT_TRUE(RunUntil([&] { return seen.end.has_value(); }));
    ASSERT_TRUE(seen.head.has_value());
    EXPECT_EQ(seen.head->Status, 401);
    // The raw chunks are compared because this body is JSON, not event text. It is short enough to
    // be expected in a single piece.
    EXPECT_EQ(seen.chunks, std::vector<std::string>{"{\"error\":\"Permission denied\"}"});
    EXPECT_EQ(seen.end->Error, "");
}

} // namespace
