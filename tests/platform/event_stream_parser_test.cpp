/*
 * Feeds event-stream text to EventStreamParser and compares the events that come out. The parser
 * keeps unfinished input between Feed calls, so the same bytes must give the same events wherever
 * they are cut. A table of inputs checks this, and separate tests cover what survives a Reset and
 * a data line spread over many chunks.
 */
#include <gtest/gtest.h>

#include "platform/http/EventStreamParser.h"

using platform::EventStreamParser;
using platform::ServerEvent;

namespace {

// The expected events are in stream order, each written as name, data and id; an empty list means
// the input completes no event.
struct Case {
    std::string name;
    std::string input;
    std::vector<ServerEvent> events;
};

std::vector<ServerEvent> FeedAll(const std::vector<std::string_view>& chunks) {
    EventStreamParser parser;
    std::vector<ServerEvent> out;
    for (auto chunk : chunks)
        for (auto& e : parser.Feed(chunk)) out.push_back(e);
    return out;
}

const std::vector<Case>& Cases() {
    // Only one space after the colon is dropped, so "data:  third" gives " third". The byte-order
    // mark is a literal of its own because the d of "data" would otherwise be read as part of the
    // hex escape.
    static const std::vector<Case> cases = {
        {"put frame", "event: put\ndata: {\"path\":\"/\",\"data\":null}\n\n", {{"put", "{\"path\":\"/\",\"data\":null}", ""}}},
        {"crlf lines", "event: patch\r\ndata: {}\r\n\r\n", {{"patch", "{}", ""}}},
        {"lone cr lines", "event: put\rdata: 1\r\r", {{"put", "1", ""}}},
        {"multi-line data", "data: first\ndata:second\ndata:  third\n\n", {{"message", "first\nsecond\n third", ""}}},
        {"comments and unknown fields", ": hello\nevent: keep-alive\nfoo: bar\ndata: null\n\n", {{"keep-alive", "null", ""}}},
        {"field without colon", "data\n\n", {{"message", "", ""}}},
        {"empty first data line", "data\ndata: x\ndata\n\n", {{"message", "\nx\n", ""}}},
        {"value keeps inner colons", "data: a: b\n\n", {{"message", "a: b", ""}}},
        {"no data, no event", "event: put\n\nevent: put\ndata: x\n\n", {{"put", "x", ""}}},
        {"name resets after an event", "event: put\ndata: 1\n\ndata: 2\n\n", {{"put", "1", ""}, {"message", "2", ""}}},
        {"unfinished event waits", "event: put\ndata: 1\n", {}},
        {"id carries on", "id: 7\ndata: a\n\ndata: b\n\n", {{"message", "a", "7"}, {"message", "b", "7"}}},
        {"byte-order mark", "\xEF\xBB\xBF" "data: x\n\n", {{"message", "x", ""}}},
        {"blank lines between events", "\n\n\ndata: x\n\n\n", {{"message", "x", ""}}},
    };
    return cases;
}

TEST(EventStreamParser, EventsComeOutTheSameHoweverTheStreamIsCut) {
    for (auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FeedAll({c.input}), c.events);
        std::vector<std::string_view> bytes;
        for (std::size_t i = 0; i < c.input.size(); ++i) bytes.push_back(std::string_view(c.input).substr(i, 1));
        EXPECT_EQ(FeedAll(bytes), c.events) << "byte by byte";
        // Some cuts fall between CR and LF. Were the LF after "event: patch\r" taken for a blank
        // line, the name would be reset and the event would come out as "message".
        for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
            std::string_view all = c.input;
            EXPECT_EQ(FeedAll({all.substr(0, cut), all.substr(cut)}), c.events) << "cut at " << cut;
        }
    }
}

TEST(EventStreamParser, RetryAndResetForANewConnection) {
    EventStreamParser parser;
    // "x" and "-3" are not plain digits, so 1500 stays.
    parser.Feed("retry: 1500\nretry: x\nretry: -3\nid: 9\nevent: put\ndata: par");
    EXPECT_EQ(parser.RetryMilliseconds(), 1500);
    EXPECT_EQ(parser.LastEventId(), "9");
    parser.Reset(); // the half event of the dropped connection is gone
    // After the reset "tial" is an unknown field and its blank line ends an event without data, so
    // only "fresh" comes out. The name "put" is gone too, while id 9 is kept.
    auto events = parser.Feed("tial\n\ndata: fresh\n\n");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (ServerEvent{"message", "fresh", "9"}));
}

TEST(EventStreamParser, LargeDataLineAcrossManyChunks) {
    std::string value(200000, 'v');
    std::string input = "event: put\ndata: " + value + "\n\n";
    EventStreamParser parser;
    std::vector<ServerEvent> out;
    // The 200,019 bytes make 201 chunks; the last holds 17 bytes of the value and the two newlines
    // that complete the event.
    for (std::size_t at = 0; at < input.size(); at += 1000)
        for (auto& e : parser.Feed(std::string_view(input).substr(at, 1000))) out.push_back(e);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Data.size(), value.size());
}

} // namespace
