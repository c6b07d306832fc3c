// Start-up of the headless client with a saved sign-in, against the local
// backend on loopback holding a 1,000-item catalogue: settings, panel
// registry, the loading pass with the automatic sign-in, the profile and the
// customer's orders, carts and messages, up to the home screen shown with
// every fade done. The virtual clock runs the prescribed waits (the
// connectivity probe's second, the fades) as frames, so the wall time is the
// work and the loopback round trips; "scene_s" is the virtual time the run
// took, prescribed waits included.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/LoadingManager.h"
#include "app/Records/UserData.h"
#include "app/Startup/ShopApp.h"
#include "app/Utilities/Const.h"
#include "app/Utilities/Utility.h"
#include "backend/Backend.h"
#include "backend/admin/AdminSecret.h"
#include "backend/admin/ClientConfig.h"
#include "engine/core/Scene.h"
#include "engine/runner/HeadlessRunner.h"
#include "firebase/auth/AuthClient.h"
#include "platform/files/Paths.h"
#include "platform/http/HttpClient.h"

namespace {

using Clock = std::chrono::steady_clock;
using Dunmarel::Assets::Scripts::Utilities::Utility;

constexpr int kItems = 1000;
constexpr const char* kKey = "bench-accounts-key";

// A backend with the catalogue and one account, and a data directory whose
// saved sign-in names that account.
class SignedInStart {
public:
    SignedInStart() {
        _folder = std::filesystem::temp_directory_path() / ("dunmarel-bench-accounts-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_folder);
        backend::BackendOptions options;
        options.dataDir = _folder / "backend";
        options.seedDemoShop = false;
        options.log = [](const std::string&) {};
        _server = std::make_unique<backend::Backend>(options);
        _server->Start();
        firebase = backend::admin::ClientConfig(_server->BaseUrl(), nlohmann::json::object());

        // The shop's catalogue and the customer's account, written by a throwaway run.
        engine::Scene scene;
        FirebaseServices::Configure(firebase::FirebaseConfig::FromJson(firebase), (_folder / "setup").string());
        nlohmann::json node = nlohmann::json::object();
        for (int i = 0; i < kItems; ++i) {
            std::string id = "Item" + std::to_string(100000 + i);
            node[id] = {{"Favorite", i % 7 == 0},
                        {"ItemId", id},
                        {"ItemName", "Kemeja Flanel " + std::to_string(i)},
                        {"ItemCategory", i % 2 ? "Male" : "Female"},
                        {"ItemDescription", "Kemeja flanel katun dengan potongan santai."},
                        {"ItemPrice", 150000 + i},
                        {"SizeQuantity", {{{"Size", "S"}, {"Quantity", 3}}, {{"Size", "M"}, {"Quantity", 5}}}}};
        }
        platform::HttpRequest put = platform::HttpRequest::Put(_server->BaseUrl() + "/.admin/db/ShopItemData", node.dump(), "application/json");
        put.Headers.emplace_back("Authorization", "Bearer " + backend::admin::ReadSecret(_folder / "backend"));
        bool stored = false;
        platform::HttpClient::ForScene(scene).Start(put, [&](const platform::HttpResponse&) { stored = true; });
        auto signUp = FirebaseServices::Auth().SignUp("ana@example.com", "ana-pass-1");
        while (!stored || !signUp.IsCompleted()) scene.Tick(1.0 / 60);
        if (!signUp.IsCompletedSuccessfully()) throw std::runtime_error("the benchmark account could not be made");
    }
    ~SignedInStart() {
        _server->Stop();
        std::filesystem::remove_all(_folder);
    }

    // A data directory holding only the saved sign-in.
    std::string FreshDataDirectory(int run) {
        auto dir = _folder / ("data-" + std::to_string(run));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        platform::Paths::SetDataDirectory(dir.string());
        Utility::SetEncryptionKeySource([] { return Utility::Bytes(kKey, kKey + std::char_traits<char>::length(kKey)); });
        UserData saved;
        saved.SetEmail("ana@example.com");
        saved.SetPassword("ana-pass-1");
        return dir.string();
    }

    nlohmann::json firebase;

private:
    std::filesystem::path _folder;
    std::unique_ptr<backend::Backend> _server;
};

void BM_StartupWithSavedSignInToHome(benchmark::State& state) {
    ::setenv("DUNMAREL_ENCRYPTION_KEY", kKey, 1);
    SignedInStart start;
    auto settings = AppSettings::Load(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
    settings.SetSection("Firebase", start.firebase);
    double sceneSeconds = 0, frames = 0, realTimeFrames = 0, signedInMs = 0, passDoneMs = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dataDir = start.FreshDataDirectory(run++);
        state.ResumeTiming();
        auto app = std::make_unique<ShopApp>(settings, ShopAppOptions{dataDir});
        app->Start();
        engine::HeadlessRunner runner(app->Scene());
        auto* home = app->Scene().Find("Panel Parent/HomePanel");
        auto* loading = app->Scene().Find("Panel Parent/LoadingPanel");
        auto* fader = app->Scene().Find("Panel Parent/FaderPanel");
        int n = 0;
        const auto began = Clock::now();
        bool signedIn = false, passDone = false;
        while (!(home->ActiveSelf() && !loading->ActiveSelf() && !fader->ActiveSelf()) && n < 100000) {
            realTimeFrames += app->Scene().NeedsRealTime();
            runner.RunFrame();
            ++n;
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
            if (!signedIn && FirebaseAuthenticationManager::Instance()->User) {
                signedIn = true;
                signedInMs += ms;
            }
            if (signedIn && !passDone && !LoadingManager::IsLoading()) {
                passDone = true;
                passDoneMs += ms;
            }
        }
        if (!home->ActiveSelf()) state.SkipWithError("the home screen was not reached");
        frames += n;
        sceneSeconds += app->Scene().Time();
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["scene_s"] = benchmark::Counter(sceneSeconds, benchmark::Counter::kAvgIterations);
    // Frames paced by the wall clock because a request was outstanding.
    state.counters["realtime_frames"] = benchmark::Counter(realTimeFrames, benchmark::Counter::kAvgIterations);
    // Wall time from the start to the account signed in, and to the end of the loading pass.
    state.counters["signed_in_ms"] = benchmark::Counter(signedInMs, benchmark::Counter::kAvgIterations);
    state.counters["pass_done_ms"] = benchmark::Counter(passDoneMs, benchmark::Counter::kAvgIterations);
    ::unsetenv("DUNMAREL_ENCRYPTION_KEY");
}
BENCHMARK(BM_StartupWithSavedSignInToHome)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
