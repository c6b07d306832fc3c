/*
 * Checks how analytics events are queued, batched and sent, using a small HTTP endpoint inside the
 * test process as the collector. LogEvent hands back a task and the scene's frames carry the work
 * on, so the tests run frames until a task completes or a request arrives. The endpoint's Online
 * and Status flags choose the outcome: no reply keeps the events waiting, 204 completes them and
 * 400 refuses them.
 */
#include <gtest/gtest.h>

#include "firebase/FirebaseError.h"
#include "firebase/analytics/AnalyticsClient.h"
#include "tests/firebase/FirebaseTestRun.h"
#include "tests/platform/LoopbackServer.h"

using engine::json::Json;
using firebase::analytics::AnalyticsClient;
using namespace firebasetest;

namespace {

// A collect endpoint that drops every connection while "offline".
class CollectEndpoint {
public:
    // Declared before Server because its handler reads both flags through this: they exist before
    // the first request and are destroyed after the handler.
    std::atomic<bool> Online{false};
    std::atomic<int> Status{204};
    loopback::Server Server{[this](const loopback::ReceivedRequest&, loopback::Connection& c) {
        if (Online) c.Write(loopback::Reply(Status, ""));
    }};

    firebase::FirebaseConfig Config() {
        firebase::FirebaseConfig config;
        config.AnalyticsUrl = Server.Url("/mp/collect");
        config.AppId = "1:42:android:shop";
        config.AnalyticsApiSecret = "s3cret";
        return config;
    }
    // The events of the requests that were answered.
    std::vector<Json> Batches() const {
        std::vector<Json> out;
        // A body that is not JSON becomes a discarded value here instead of an exception.
        for (auto& r : Server.Requests()) out.push_back(Json::parse(r.Body, nullptr, false));
        return out;
    }
};

TEST(Analytics, EventsWaitWhileOfflineAndAreSentLaterInOrder) {
    CollectEndpoint endpoint;
    SceneRun run;
    std::int64_t offset = 0;
    AnalyticsClient analytics(endpoint.Config(), run.Scene, "instance-7");
    // The offset is captured by reference, so adding to it later moves the client's clock at once.
    analytics.SetClock([&] { return firebase::SystemNowMs() + offset; });

    auto error = analytics.LogEvent("Error", {{"ShopItemDatabase", "the id has no number"}});
    auto order = analytics.LogEvent("Order Created");
    ASSERT_TRUE(run.RunUntil([&] { return endpoint.Server.Requests().size() >= 1; }));
    run.RunFor(0.2);
    EXPECT_EQ(analytics.PendingCount(), 2u);
    EXPECT_FALSE(error.IsCompleted());

    endpoint.Online = true;
    offset += 120 * 1000; // past any back-off
    ASSERT_TRUE(run.RunUntil([&] { return order.IsCompleted(); }));
    EXPECT_TRUE(error.IsCompletedSuccessfully());
    EXPECT_TRUE(order.IsCompletedSuccessfully());
    EXPECT_EQ(analytics.PendingCount(), 0u);

    auto requests = endpoint.Server.Requests();
    // Unanswered attempts are recorded as well, so it is the last request that delivered both
    // events.
    const auto& sent = requests.back();
    EXPECT_EQ(sent.Target, "/mp/collect?firebase_app_id=1%3A42%3Aandroid%3Ashop&api_secret=s3cret");
    Json body = Json::parse(sent.Body);
    EXPECT_EQ(body["app_instance_id"], "instance-7");
    ASSERT_EQ(body["events"].size(), 2u);
    EXPECT_EQ(body["events"][0]["name"], "Error");
    EXPECT_EQ(body["events"][0]["params"]["ShopItemDatabase"], "the id has no number");
    EXPECT_EQ(body["events"][1]["name"], "Order Created");
    EXPECT_TRUE(body["events"][1]["timestamp_micros"].is_number());
}

TEST(Analytics, BatchesAreLimitedAndRefusedEventsAreDropped) {
    CollectEndpoint endpoint;
    endpoint.Online = true;
    SceneRun run;
    AnalyticsClient analytics(endpoint.Config(), run.Scene, "i");
    std::vector<engine::Task<>> tasks;
    // One event more than a request holds: e0 to e24 fill the first batch and e25 opens the
    // second.
    for (int i = 0; i < 26; ++i) tasks.push_back(analytics.LogEvent("e" + std::to_string(i)));
    ASSERT_TRUE(run.RunUntil([&] { return tasks.back().IsCompleted(); }));
    auto batches = endpoint.Batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0]["events"].size(), AnalyticsClient::kEventsPerRequest);
    EXPECT_EQ(batches[1]["events"][0]["name"], "e25");

    endpoint.Status = 400;
    // A refusal faults the task and takes the event off the queue, whereas an unanswered attempt
    // keeps it there.
    auto refused = run.Await(analytics.LogEvent("bad"));
    EXPECT_EQ(CodeOf(refused), static_cast<int>(firebase::ErrorCode::Failure));
    EXPECT_EQ(analytics.PendingCount(), 0u);
    EXPECT_TRUE(analytics.LogEvent("").IsFaulted());

    firebase::FirebaseConfig off; // no collect endpoint: accepted and dropped
    AnalyticsClient quiet(off, run.Scene, "i");
    EXPECT_TRUE(run.Await(quiet.LogEvent("Order Created")).IsCompletedSuccessfully());
}

} // namespace
