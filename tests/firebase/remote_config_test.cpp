/*
 * Runs a RemoteConfigClient over HTTP, first against a LocalBackend seeded with one value, then
 * against a loopback server whose answers the test writes itself. Fetched values stay apart from
 * the active ones until Activate, so the tests read Info() for a fetch's outcome and GetString for
 * what is active. Each Fetch or Activate result has to be awaited through the SceneRun before its
 * outcome is checked.
 */
#include <gtest/gtest.h>

#include "backend/push/PushToken.h"
#include "firebase/FirebaseError.h"
#include "firebase/remoteconfig/RemoteConfigClient.h"
#include "tests/firebase/FirebaseTestRun.h"
#include "tests/platform/LoopbackServer.h"

using firebase::ErrorCode;
using namespace firebase::remoteconfig;
using namespace firebasetest;

namespace {

TEST(RemoteConfigAgainstBackend, FetchActivateAndReadTheShopToken) {
    const std::string shopToken = backend::push::MakeRegistrationToken();
    LocalBackend server(nlohmann::json{{"remoteConfig", {{"server_messenger_token", shopToken}}}});
    SceneRun run;
    RemoteConfigClient config(server.Config(), run.Scene, "installation-1");
    EXPECT_EQ(config.Info().Status, LastFetchStatus::Pending);

    auto fetch = config.Fetch(0);
    EXPECT_EQ(config.Info().Status, LastFetchStatus::Pending);
    EXPECT_EQ(config.Fetch(0).State(), fetch.State()); // one fetch at a time
    ASSERT_TRUE(run.Await(fetch).IsCompletedSuccessfully()) << MessageOf(fetch);
    EXPECT_EQ(config.Info().Status, LastFetchStatus::Success);
    // After a success the reason reads Invalid, so it tells something only beside a Failure
    // status.
    EXPECT_EQ(config.Info().FailureReason, FetchFailureReason::Invalid);
    // Kept as the mark of a real fetch: the later Fetch(3600) must leave this time as it is, which
    // shows it was answered from the cache.
    std::int64_t fetchedAt = config.Info().FetchTimeMs;
    EXPECT_GT(fetchedAt, 0);
    EXPECT_EQ(config.GetString("server_messenger_token"), ""); // fetched, not active yet

    auto activated = run.Await(config.Activate());
    ASSERT_TRUE(activated.IsCompletedSuccessfully());
    EXPECT_TRUE(activated.Result());
    EXPECT_EQ(config.GetString("server_messenger_token"), shopToken);
    EXPECT_FALSE(run.Await(config.Activate()).Result()); // nothing newer
    EXPECT_EQ(config.GetString("no-such-key"), "");

    // A recent fetch satisfies a cache expiration; zero always asks again (the server says no change).
    ASSERT_TRUE(run.Await(config.Fetch(3600)).IsCompletedSuccessfully());
    EXPECT_EQ(config.Info().FetchTimeMs, fetchedAt);
    run.RunFor(0.01);
    ASSERT_TRUE(run.Await(config.Fetch(0)).IsCompletedSuccessfully());
    EXPECT_EQ(config.Info().Status, LastFetchStatus::Success);
    // The result is left unchecked; what counts is that a no-change answer does not wipe the
    // active token.
    run.Await(config.Activate());
    EXPECT_EQ(config.GetString("server_messenger_token"), shopToken);

    server.Stop();
    auto offline = run.Await(config.Fetch(0));
    EXPECT_EQ(CodeOf(offline), static_cast<int>(ErrorCode::NetworkRequestFailed));
    EXPECT_EQ(config.Info().Status, LastFetchStatus::Failure);
    EXPECT_EQ(config.Info().FailureReason, FetchFailureReason::Error);
    EXPECT_EQ(config.GetString("server_messenger_token"), shopToken); // active values stay
}

TEST(RemoteConfigBadServers, ThrottlingAndGarbageAreFailuresWithTheirReasons) {
    std::string reply;
    // The handler holds reply by reference and sends whatever it contains, so each answer must be
    // assigned before the Fetch meant to receive it.
    loopback::Server server([&](const loopback::ReceivedRequest&, loopback::Connection& c) { c.Write(reply); });
    firebase::FirebaseConfig settings;
    settings.RemoteConfigUrl = server.Url("/v1/projects/p/namespaces/firebase:fetch");
    SceneRun run;
    RemoteConfigClient config(settings, run.Scene, "i");

    reply = loopback::Reply(429, R"({"error":{"code":429,"message":"quota"}})", "application/json", "Retry-After: 120\r\n");
    // Read before the fetch, so it is a lower bound: with 1,000,000 here, a Retry-After of 120
    // seconds must give an end time of 1,120,000 or later.
    std::int64_t before = firebase::SystemNowMs();
    auto throttled = run.Await(config.Fetch(0));
    EXPECT_EQ(CodeOf(throttled), static_cast<int>(ErrorCode::TooManyRequests));
    EXPECT_EQ(config.Info().Status, LastFetchStatus::Failure);
    EXPECT_EQ(config.Info().FailureReason, FetchFailureReason::Throttled);
    EXPECT_GE(config.Info().ThrottledEndTimeMs, before + 120 * 1000);
    // While throttled no request goes out.
    EXPECT_EQ(CodeOf(run.Await(config.Fetch(0))), static_cast<int>(ErrorCode::TooManyRequests));
    EXPECT_EQ(server.Requests().size(), 1u);

    // The first client is still throttled and would refuse without sending, so the bad replies
    // need a client with no such state.
    RemoteConfigClient fresh(settings, run.Scene, "i");
    for (std::string bad : {loopback::Reply(200, "garbage", "text/html"),
                            loopback::Reply(200, R"({"state":"INSTANCE_STATE_UNSPECIFIED"})", "application/json"),
                            loopback::Reply(500, "", "text/plain")}) {
        reply = bad;
        auto failed = run.Await(fresh.Fetch(0));
        EXPECT_EQ(CodeOf(failed), static_cast<int>(ErrorCode::Failure)) << bad;
        EXPECT_EQ(fresh.Info().Status, LastFetchStatus::Failure);
        EXPECT_EQ(fresh.Info().FailureReason, FetchFailureReason::Error);
        // A failed fetch leaves nothing to activate, hence false.
        EXPECT_FALSE(run.Await(fresh.Activate()).Result());
    }
    auto requests = server.Requests();
    EXPECT_EQ(requests.back().Method, "POST");
    // Position 0 means the target starts with this text; whatever key follows is left open.
    EXPECT_EQ(requests.back().Target.find("/v1/projects/p/namespaces/firebase:fetch?key="), 0u);
    EXPECT_EQ(engine::json::Json::parse(requests.back().Body)["appInstanceId"], "i");
}

} // namespace
