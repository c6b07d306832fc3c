/*
 * Posts JSON bodies to an analytics service built on a temporary directory and compares the reply
 * status with what Events() then lists. Events that were kept must survive a new service object on
 * the same directory, while bodies that cannot be used still get 204 and add nothing. The last
 * test passes in its own limits and clock, so the rate limit and the cap on kept events can be
 * checked without waiting.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "backend/analytics/AnalyticsService.h"
#include "tests/backend/route_test_support.h"
#include "tests/support/TempDir.h"

namespace {

using backend::testing::Call;

struct AnalyticsServiceTest : ::testing::Test {
    testsupport::TempDir temp{"dunmarel-analytics"};
    // Refers into temp, so temp has to stay declared above it: members are initialised in
    // declaration order.
    const std::filesystem::path& dir = temp.Path();
    // Static, so that the lambda in the last test can call it without capturing the fixture.
    static backend::HttpRequest Post(std::string body) {
        backend::HttpRequest request;
        request.method = "POST";
        request.path = "/mp/collect";
        request.query["firebase_app_id"] = "1:0:desktop:shop";
        request.body = std::move(body);
        return request;
    }
};

} // namespace

TEST_F(AnalyticsServiceTest, KeepsTheEventsOfARequestAcrossARestart) {
    {
        // The inner block destroys this service before a second one opens the same directory, so
        // the events below must come from disk.
        backend::analytics::AnalyticsService service(dir);
        auto response = Call(service, Post(R"({"app_instance_id":"abc","events":[{"name":"Order Created","params":{"OrderId":"o1"}},)"
                                            R"({"name":"Error","params":{"Message":"x"}}]})"));
        EXPECT_EQ(response.status, 204);
        EXPECT_TRUE(response.body.empty());
    }
    backend::analytics::AnalyticsService reopened(dir);
    auto events = reopened.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["name"], "Order Created");
    EXPECT_EQ(events[0]["params"]["OrderId"], "o1");
    // "instance" comes from app_instance_id in the body, "app" from the firebase_app_id query
    // parameter that Post sets.
    EXPECT_EQ(events[0]["instance"], "abc");
    EXPECT_EQ(events[0]["app"], "1:0:desktop:shop");
    EXPECT_EQ(events[1]["name"], "Error");
}

TEST_F(AnalyticsServiceTest, MalformedBodiesAreAcceptedAndDroppedAndOnlyPostIsAllowed) {
    backend::analytics::AnalyticsService service(dir);
    struct Case {
        const char* body;
        std::size_t kept;
    } cases[] = {
        {"not json", 0},
        {R"({"events":"none"})", 0},
        {R"({"events":[{"params":{}},{"name":7},{"name":"Kept"}]})", 1},
    };
    // Events() lists what all earlier rows left too, so the expected size is a running sum: 0, 0,
    // then 1. In the third row only "Kept" has a name that is a string.
    std::size_t total = 0;
    for (auto& c : cases) {
        EXPECT_EQ(Call(service, Post(c.body)).status, 204) << c.body;
        total += c.kept;
        EXPECT_EQ(service.Events().size(), total) << c.body;
    }
    // At most 25 events a request, as the hosted endpoint takes.
    std::string many = R"({"events":[)";
    // The comma goes before each event but the first. 30 events are sent and 25 kept, which makes
    // 26 with the one from the table.
    for (int i = 0; i < 30; ++i) many += std::string(i ? "," : "") + R"({"name":"e"})";
    many += "]}";
    Call(service, Post(many));
    EXPECT_EQ(service.Events().size(), total + 25);

    auto get = Post("");
    get.method = "GET";
    EXPECT_EQ(Call(service, get).status, 405);
}

TEST_F(AnalyticsServiceTest, RequestsPerAddressAndKeptEventsAreBounded) {
    // The service's clock reads through this shared pointer, so the test moves time by changing
    // the number it points to.
    auto ms = std::make_shared<std::int64_t>(1'000'000);
    // Three requests at once per address, one more every 20 s; five events kept.
    backend::analytics::AnalyticsService service(dir, {{3, 60'000}, 5}, [ms] { return *ms; });
    auto from = [](const std::string& address, int event) {
        auto request = Post(R"({"events":[{"name":"e)" + std::to_string(event) + R"("}]})");
        request.remoteAddress = address;
        return request;
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Call(service, from("10.0.0.1", i)).status, 204) << i;
    EXPECT_EQ(Call(service, from("10.0.0.1", 99)).status, 429);
    EXPECT_EQ(Call(service, from("10.0.0.2", 3)).status, 204) << "another address";
    *ms += 20'000;
    // Twenty seconds give this address exactly one more request: event 4 passes and 98 is refused
    // at once.
    EXPECT_EQ(Call(service, from("10.0.0.1", 4)).status, 204);
    EXPECT_EQ(Call(service, from("10.0.0.1", 98)).status, 429);
    EXPECT_EQ(Call(service, from("10.0.0.3", 5)).status, 204);

    auto events = service.Events();
    // Six events were accepted, e0 to e5, and the cap is five. The oldest, e0, is dropped, so
    // index i holds e(i+1); the refused 98 and 99 must not appear.
    ASSERT_EQ(events.size(), 5u) << events.dump();
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i]["name"], "e" + std::to_string(i + 1));
}
