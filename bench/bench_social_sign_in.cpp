// Two moments of the headless client against the local backend on loopback:
//  - a social sign-in, from the press of the provider's button on the sign-in
//    screen to the home screen shown with every fade done. The provider's page
//    (loading it, filling the form, following the redirects to the app's
//    loopback address) is timed apart as "page_ms"; "less_page_ms" is the rest,
//    the app's own part. The first sign-in of an account makes it (profile,
//    picture address, saved sign-in); a later one finds it.
//  - the loading screen's banner: the wall time from the loading screen shown
//    at start-up to the shop's banner on screen ("banner_ms").
// The virtual clock runs the prescribed waits (fades) as frames.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "app/Managers/AdsManager.h"
#include "app/Startup/ShopApp.h"
#include "backend/Backend.h"
#include "backend/admin/ClientConfig.h"
#include "backend/providers/ProviderStore.h"
#include "engine/core/Scene.h"
#include "engine/runner/HeadlessRunner.h"
#include "engine/widgets/Button.h"
#include "platform/files/Paths.h"
#include "platform/host/Browser.h"
#include "platform/oauth/SignInPageScript.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kKey = "bench-social-key";

double MsSince(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

class LocalShop {
public:
    LocalShop() {
        ::setenv("DUNMAREL_ENCRYPTION_KEY", kKey, 1);
        _folder = std::filesystem::temp_directory_path() / ("dunmarel-bench-social-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_folder);
        backend::BackendOptions options;
        options.dataDir = _folder / "backend";
        options.log = [](const std::string&) {};
        _server = std::make_unique<backend::Backend>(options);
        _server->Start();
        providers = std::make_unique<backend::providers::ProviderStore>(_folder / "backend");
        settings = AppSettings::Load(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
        settings.SetSection("Firebase", backend::admin::ClientConfig(_server->BaseUrl(), nlohmann::json::object()));
    }
    ~LocalShop() {
        _server->Stop();
        std::filesystem::remove_all(_folder);
        ::unsetenv("DUNMAREL_ENCRYPTION_KEY");
    }
    // An app on a data directory of its own, started, not yet run.
    std::unique_ptr<ShopApp> StartApp(int run) {
        auto dir = _folder / ("data-" + std::to_string(run));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto app = std::make_unique<ShopApp>(settings, ShopAppOptions{dir.string()});
        app->Start();
        return app;
    }

    AppSettings settings;
    std::unique_ptr<backend::providers::ProviderStore> providers;

private:
    std::filesystem::path _folder;
    std::unique_ptr<backend::Backend> _server;
};

bool RunUntil(engine::HeadlessRunner& runner, const std::function<bool()>& done, int maxFrames = 100000) {
    for (int n = 0; n < maxFrames && !done(); ++n) runner.RunFrame();
    return done();
}

// The named screen shown, the loading screen and the fade cover gone.
std::function<bool()> Settled(engine::Scene& scene, const char* screen) {
    auto* shown = scene.Find(std::string("Panel Parent/") + screen);
    auto* loading = scene.Find("Panel Parent/LoadingPanel");
    auto* fader = scene.Find("Panel Parent/FaderPanel");
    return [=] { return shown->ActiveSelf() && !loading->ActiveSelf() && !fader->ActiveSelf(); };
}

// Arg 0: a first sign-in (a new provider account each time); 1: the same account again.
void BM_SocialSignInToHome(benchmark::State& state) {
    const bool again = state.range(0) == 1;
    LocalShop shop;
    if (again) shop.providers->AddAccount("facebook", "rina@example.com", "Rina Wati", "female", 0);
    double pageMs = 0, lessPageMs = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string email = again ? "rina@example.com" : "customer" + std::to_string(run) + "@example.com";
        if (!again) shop.providers->AddAccount("facebook", email, "Customer " + std::to_string(run), "male", 0);
        auto app = shop.StartApp(run++);
        engine::HeadlessRunner runner(app->Scene());
        if (!RunUntil(runner, Settled(app->Scene(), "LoginPanel"))) state.SkipWithError("the sign-in screen was not reached");
        auto* button = app->Scene().Find("Panel Parent/LoginPanel/SignInViaFacebookButton")->GetComponent<engine::Button>();
        const std::string before = platform::Browser::LastOpened();
        state.ResumeTiming();

        const auto pressed = Clock::now();
        button->Press();
        RunUntil(runner, [&] { return platform::Browser::LastOpened() != before; });
        const auto pageStart = Clock::now();
        std::string failed = platform::oauth::AnswerSignInPage({platform::Browser::LastOpened(), "facebook", email, "Allow"},
                                                               [&] { runner.RunFrame(); });
        const double page = MsSince(pageStart);
        if (!failed.empty()) state.SkipWithError(failed.c_str());
        if (!RunUntil(runner, Settled(app->Scene(), "HomePanel"))) state.SkipWithError("the home screen was not reached");
        const double total = MsSince(pressed);
        pageMs += page;
        lessPageMs += total - page;

        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    state.counters["page_ms"] = benchmark::Counter(pageMs, benchmark::Counter::kAvgIterations);
    state.counters["less_page_ms"] = benchmark::Counter(lessPageMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SocialSignInToHome)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoadingBannerShown(benchmark::State& state) {
    LocalShop shop;
    double bannerMs = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = shop.StartApp(run++);
        engine::HeadlessRunner runner(app->Scene());
        auto* loading = app->Scene().Find("Panel Parent/LoadingPanel");
        state.ResumeTiming();

        RunUntil(runner, [&] { return loading->ActiveSelf(); });
        const auto shown = Clock::now();
        auto bannerUp = [] {
            auto* ads = AdsManager::Instance();
            auto* banner = ads ? ads->BannerView.Get() : nullptr;
            return banner && banner->ActiveInHierarchy();
        };
        if (!RunUntil(runner, bannerUp)) state.SkipWithError("the banner never showed");
        bannerMs += MsSince(shown);

        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    state.counters["banner_ms"] = benchmark::Counter(bannerMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadingBannerShown)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
