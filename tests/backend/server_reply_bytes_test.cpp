// A reply's wire bytes are what Beast writes for the same reply: status
// line, fields in the same order, the same replacement of repeated fields.

#include <sstream>

#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include "backend/server/ReplyBytes.h"

namespace backend::server {
namespace {

namespace http = boost::beast::http;

// Builds the reference side of a byte-for-byte comparison: BeastBytes turns a reply into a Beast
// message and prints it, and the test expects ReplyBytes to give the same string for each case.
// Order matters here. The default fields go in before the reply's own headers, because set
// replaces a field of the same name, ignoring case, and the later value has to win.
std::string BeastBytes(const HttpResponse& response, bool keepAlive) {
    http::response<http::string_body> message(static_cast<http::status>(response.status), 11);
    message.set(http::field::server, "dunmarel-backend");
    if (!response.contentType.empty()) message.set(http::field::content_type, response.contentType);
    for (const auto& [name, value] : response.headers) message.set(name, value);
    message.body() = response.body;
    // Version 11 means HTTP/1.1, where connections persist by default: true adds no Connection
    // field, false writes "Connection: close".
    message.keep_alive(keepAlive);
    // Has to follow the body, since it computes Content-Length from it: a reply with body "four"
    // and its own length of 99 goes out with 4.
    message.prepare_payload();
    std::ostringstream out;
    out << message;
    return out.str();
}

TEST(ReplyBytesTest, MatchesBeastsSerialisation) {
    struct Case {
        const char* what;
        HttpResponse response;
        bool keepAlive;
    };
    // Cases state just what differs from a plain JSON reply; an empty type leaves the Content-Type
    // field out.
    auto with = [](int status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {},
                   std::string type = "application/json; charset=utf-8") {
        HttpResponse r;
        r.status = status;
        r.body = std::move(body);
        r.headers = std::move(headers);
        r.contentType = std::move(type);
        return r;
    };
    const Case cases[] = {
        {"a JSON body", with(200, R"({"a":1})"), true},
        {"the same, closing", with(200, R"({"a":1})"), false},
        {"no content", with(204, ""), true},
        {"not modified, with its tag", with(304, "", {{"ETag", "\"abc\""}}), true},
        {"an error, closing", with(404, "{\n  \"error\" : \"Not Found\"\n}\n"), false},
        {"own fields in order", with(200, "x", {{"ETag", "e1"}, {"Cache-Control", "no-cache"}}), true},
        {"an own type replaces the default in its place",
         with(200, "<p>", {{"Cache-Control", "max-age=60"}, {"content-type", "text/html"}}), true},
        {"a repeated field: the later one counts", with(200, "", {{"X-A", "1"}, {"X-B", "2"}, {"x-a", "3"}}), true},
        {"no content type", with(201, "id", {}, ""), true},
        {"an own length is replaced by the real one", with(200, "four", {{"Content-Length", "99"}}), true},
        {"an empty body", with(200, ""), true},
        {"too many requests", with(429, "slow down", {{"Retry-After", "5"}}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplyBytes(c.response, c.keepAlive), BeastBytes(c.response, c.keepAlive)) << c.what;
}

} // namespace
} // namespace backend::server
