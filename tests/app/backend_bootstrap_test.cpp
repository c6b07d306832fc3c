// The start-up loading pass of the real app against the local backend: the
// backend services join the pass in their fixed order behind the services
// queued at launch, the catalogue loads last, and a backend that is down
// holds nothing up.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Bases/NativeMessage.h"
#include "app/Managers/DatabaseManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/LoadingManager.h"
#include "app/Startup/ShopApp.h"
#include "backend/Backend.h"
#include "backend/admin/ClientConfig.h"
#include "engine/log/Debug.h"
#include "engine/runner/HeadlessRunner.h"
#include "tests/support/TempDir.h"

using Dunmarel::Assets::Scripts::Managers::DatabaseManager;
using Dunmarel::Assets::Scripts::Managers::NetworkStateEnum;

namespace {

// Compared as a whole with the longest queue seen, so a missing, additional or reordered service
// fails the test.
const std::vector<std::string> kStartUpQueue = {
    "AdsManager",          "FirebaseManager",        "SocialMediaManager",
    "DatabaseManager",     "CourierManager",         "FileBrowserManager",
    "FirebaseStorageManager", "FirebaseDatabaseManager", "FirebaseAuthenticationManager",
    "FirebaseFunctionsManager", "FirebaseRemoteConfigManager", "FirebaseMessagingManager",
    "ShopItemDatabase",
};

// Each test starts the whole app once through RunStartUp and then examines what that run left in
// the fields. The app no longer exists by then, which is why its results are copied out.
class StartUpPass : public ::testing::Test {
protected:
    testsupport::TempDir temp{"dunmarel-startup-pass"};
    // A reference into temp, so temp has to stay declared above it. The server comes later still
    // and is therefore destroyed before the directory that holds its data.
    const std::filesystem::path& folder = temp.Path();
    std::unique_ptr<backend::Backend> server;
    std::shared_ptr<engine::MemoryLogSink> log = std::make_shared<engine::MemoryLogSink>();
    std::vector<std::string> queueSeen;
    bool reachedSignIn = false;

    void SetUp() override {
        backend::BackendOptions options;
        options.dataDir = folder / "backend";
        options.log = [](const std::string&) {};
        server = std::make_unique<backend::Backend>(options);
        server->Start();
        engine::Debug::AddSink(log);
    }
    void TearDown() override {
        // Debug is shared by the whole process: a sink left registered would go on collecting the
        // lines of later tests.
        engine::Debug::RemoveSink(log);
        server->Stop();
    }

    // Runs the app until the sign-in screen is up, noting the loading queue
    // as it stood at its fullest.
    void RunStartUp(const std::string& backendUrl) {
        auto settings = AppSettings::Load(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
        // Replaces only the Firebase section. The other settings are those of the project's own
        // configuration file, so the test covers the real start-up rather than a reduced one.
        settings.SetSection("Firebase", backend::admin::ClientConfig(backendUrl, nlohmann::json::object()));
        ShopApp app(std::move(settings), ShopAppOptions{(folder / "data").string()});
        app.Start();
        engine::HeadlessRunner runner(app.Scene());
        auto* login = app.Scene().Find("Panel Parent/LoginPanel");
        auto* fader = app.Scene().Find("Panel Parent/FaderPanel");
        ASSERT_NE(login, nullptr);
        // Both conditions matter, because the sign-in screen can be active while the fader still
        // covers it. The frame limit turns a pass that never ends into a failed expectation
        // instead of a hanging test.
        for (int frame = 0; frame < 20000 && !(login->ActiveSelf() && !fader->ActiveSelf()); ++frame) {
            runner.RunFrame();
            // The record is replaced only by a longer queue. If 12 names are noted and the queue
            // grows to 13, all 13 are copied; when it shrinks again afterwards, the record stays
            // as it is.
            if (LoadingManager::Queue().size() > queueSeen.size()) {
                queueSeen.clear();
                for (auto& job : LoadingManager::Queue()) queueSeen.push_back(job->LoadingName);
            }
        }
        reachedSignIn = login->ActiveSelf();
        // Has to be read before the function returns, since the app is a local variable and is
        // destroyed there.
        catalogueSize = FirebaseDatabaseManager::ShopItemDatabase().List.size();
        catalogueLoaded = FirebaseDatabaseManager::ShopItemDatabase().IsLoaded;
        networkState = DatabaseManager::Instance()->NetworkState;
    }
    // Counts lines rather than hits: each matching line adds 1, even if the text occurs in it
    // twice.
    std::size_t Mentions(std::string_view text) const {
        std::size_t count = 0;
        for (auto& line : log->Lines()) count += line.Text.find(text) != std::string::npos;
        return count;
    }
    std::size_t catalogueSize = 0;
    bool catalogueLoaded = false;
    NetworkStateEnum networkState = NetworkStateEnum::Online;
};

} // namespace

TEST_F(StartUpPass, RunsTheBackendServicesInTheirOrderAndLoadsTheCatalogueLast) {
    RunStartUp(server->BaseUrl());
    ASSERT_TRUE(reachedSignIn);
    EXPECT_EQ(queueSeen, kStartUpQueue);
    EXPECT_TRUE(catalogueLoaded);
    EXPECT_GT(catalogueSize, 0u) << "the demo shop's catalogue";
    EXPECT_EQ(networkState, NetworkStateEnum::Online);
    EXPECT_TRUE(log->Contains("[FirebaseManager] Initialize Firebase"));
    EXPECT_TRUE(log->Contains("[FirebaseRemoteConfigManager] Fetch completed successfully!"));
    EXPECT_EQ(Mentions("[FirebaseRemoteConfigManager] Remote data loaded and ready (last fetch time "), 1u);
    EXPECT_TRUE(log->Contains("[GuiManager] Database Loaded"));
    EXPECT_EQ(Mentions("[Message box]"), 0u);
}

TEST_F(StartUpPass, ABackendThatIsDownHoldsNothingUp) {
    const std::string url = server->BaseUrl();
    // The address is read first and the server stopped afterwards, so the app is given a
    // well-formed address at which nothing answers any more. TearDown then calls Stop a second
    // time.
    server->Stop();
    RunStartUp(url);
    ASSERT_TRUE(reachedSignIn);
    // The same list as with a running backend: services that cannot reach it still take their
    // places in the pass.
    EXPECT_EQ(queueSeen, kStartUpQueue);
    EXPECT_EQ(networkState, NetworkStateEnum::Offline);
    EXPECT_FALSE(catalogueLoaded);
    EXPECT_EQ(catalogueSize, 0u);
    EXPECT_TRUE(log->Contains("[FirebaseRemoteConfigManager] Fetch encountered an error."));
    EXPECT_TRUE(log->Contains("[FirebaseRemoteConfigManager] Fetch failed for unknown reason"));
    // Exactly one log line and one message box: the failed catalogue load is neither silent nor
    // reported repeatedly.
    EXPECT_EQ(Mentions("ShopItemDatabase: the first load failed (Network Request Failed)"), 1u);
    EXPECT_EQ(Mentions("[Message box] Loading Failed: The shop's catalogue could not be loaded (Network Request Failed)."), 1u);
}
