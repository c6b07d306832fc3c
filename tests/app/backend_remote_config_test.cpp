// Remote configuration at start-up against the local backend: fetch,
// activation, the log lines of each outcome and the ready report.

#include <gtest/gtest.h>

#include "app/Managers/FirebaseRemoteConfigManager.h"
#include "app/Managers/FirebaseServices.h"
#include "backend/push/PushToken.h"
#include "backend_fixture.h"
#include "firebase/remoteconfig/RemoteConfigClient.h"

using testing_app::BackendRunOptions;
using testing_app::BackendTestRun;

namespace {

void RunInitialize(BackendTestRun& run) {
    auto* manager = run.App().Scene().Root().CreateChild("FirebaseRemoteConfigManager")->AddComponent<FirebaseRemoteConfigManager>();
    bool ready = false;
    // The listener is added before Initialize so that the ready report cannot be missed. It refers
    // to a local variable, which is why the wait happens inside this function.
    manager->OnInitialized().AddListener([&] { ready = true; });
    manager->Initialize();
    ASSERT_TRUE(run.PumpUntil([&] { return ready; }));
}

} // namespace

TEST(RemoteConfigStartUp, FetchesActivatesAndThenReportsReady) {
    BackendRunOptions options;
    const std::string shopToken = backend::push::MakeRegistrationToken();
    // The settings have to be complete before the run is built, because its constructor starts the
    // server with them.
    options.backendSettings = {{"remoteConfig", {{"server_messenger_token", shopToken}}}};
    BackendTestRun run(options);
    RunInitialize(run);
    EXPECT_TRUE(run.Log().Contains("[FirebaseRemoteConfigManager] Fetch completed successfully!"));
    // The text stops just before the fetch time, which differs on every run, and the count shows
    // that the line is logged exactly once.
    EXPECT_EQ(testing_app::LinesMentioning(run.Log(), "[FirebaseRemoteConfigManager] Remote data loaded and ready (last fetch time "), 1u);
    EXPECT_EQ(FirebaseServices::RemoteConfig().GetString("server_messenger_token"), shopToken);
}

TEST(RemoteConfigStartUp, WithoutNetworkItOnlyLogsAndStillReportsReady) {
    BackendRunOptions options;
    // Only the remote configuration address is moved to a port where nothing answers; the backend
    // itself still runs and the other addresses stay valid.
    options.adjustConfig = [](firebase::FirebaseConfig& config) { config.RemoteConfigUrl = "http://127.0.0.1:1/fetch"; };
    BackendTestRun run(options);
    RunInitialize(run);
    EXPECT_TRUE(run.Log().Contains("[FirebaseRemoteConfigManager] Fetch encountered an error."));
    EXPECT_TRUE(run.Log().Contains("[FirebaseRemoteConfigManager] Fetch failed for unknown reason"));
    // A failed fetch must not log the success line, even though the ready report still comes.
    EXPECT_EQ(testing_app::LinesMentioning(run.Log(), "Remote data loaded and ready"), 0u);
    EXPECT_EQ(FirebaseServices::RemoteConfig().GetString("server_messenger_token"), "");
}
