// The start-up connectivity check: a plain GET of the web hosting root,
// NetworkState from its outcome, a one-second wait, then the report; the
// service reports ready whatever the outcome.

#include <gtest/gtest.h>

#include <optional>

#include "app/Managers/DatabaseManager.h"
#include "backend_fixture.h"

using Dunmarel::Assets::Scripts::Managers::DatabaseManager;
using Dunmarel::Assets::Scripts::Managers::NetworkStateEnum;
using testing_app::BackendTestRun;

namespace {

struct Probe {
    const char* name;
    std::string (*address)(const BackendTestRun&);
    NetworkStateEnum state;
};

class ConnectivityTest : public ::testing::TestWithParam<Probe> {
protected:
    BackendTestRun run;
};

} // namespace

TEST_P(ConnectivityTest, SetsTheStateAtTheAnswerAndReportsOneSecondLater) {
    auto* manager = run.App().Scene().Root().CreateChild("DatabaseManager")->AddComponent<DatabaseManager>();
    manager->Settings.HostingUrl = GetParam().address(run);
    bool ready = false;
    manager->OnInitialized().AddListener([&] { ready = true; });
    EXPECT_EQ(manager->NetworkState, NetworkStateEnum::Online) << "Online until the first check ends";

    std::optional<bool> reachable;
    double answeredAt = -1, reportedAt = -1;
    const auto expected = GetParam().state;
    manager->TestConnection([&](bool value) {
        reachable = value;
        reportedAt = run.App().Scene().Time();
    });
    // The state changes when the answer arrives; the report follows a second later.
    ASSERT_TRUE(run.PumpUntil([&] {
        if (answeredAt < 0 && manager->NetworkState == NetworkStateEnum::Offline) answeredAt = run.App().Scene().Time();
        return reachable.has_value();
    }));
    EXPECT_EQ(*reachable, expected == NetworkStateEnum::Online);
    EXPECT_EQ(manager->NetworkState, expected);
    if (expected == NetworkStateEnum::Offline) {
        EXPECT_GE(reportedAt - answeredAt, 1.0 - 1e-6);
    }

    // Initialize runs the same check and then reports ready.
    manager->Initialize();
    EXPECT_FALSE(ready);
    ASSERT_TRUE(run.PumpUntil([&] { return ready; }));
    EXPECT_EQ(manager->NetworkState, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Probes, ConnectivityTest,
    ::testing::Values(Probe{"HostingRoot", [](const BackendTestRun& r) { return r.Config().HostingUrl; }, NetworkStateEnum::Online},
                      Probe{"ErrorStatus", [](const BackendTestRun& r) { return r.Config().HostingUrl + "no-such-page"; },
                            NetworkStateEnum::Offline},
                      Probe{"NobodyListening", [](const BackendTestRun&) { return std::string("http://127.0.0.1:1/"); },
                            NetworkStateEnum::Offline},
                      Probe{"NoAddress", [](const BackendTestRun&) { return std::string(); }, NetworkStateEnum::Offline}),
    [](const ::testing::TestParamInfo<Probe>& info) { return info.param.name; });
