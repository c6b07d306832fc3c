// Start-up of the headless client to the sign-in panel: settings, panel
// registry, the loading pass and both fades, on the virtual clock (the
// prescribed waits cost frames, not wall time).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/Startup/ShopApp.h"
#include "engine/core/Scene.h"
#include "engine/runner/HeadlessRunner.h"

namespace {

void BM_StartupToSignInPanel(benchmark::State& state) {
    auto dataDir = std::filesystem::temp_directory_path() / "dunmarel-bench-startup";
    std::filesystem::create_directories(dataDir);
    auto settingsPath = std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json";
    long frames = 0;
    for (auto _ : state) {
        ShopApp app(AppSettings::Load(settingsPath), ShopAppOptions{dataDir.string()});
        app.Start();
        engine::HeadlessRunner runner(app.Scene());
        auto* login = app.Scene().Find("Panel Parent/LoginPanel");
        auto* fader = app.Scene().Find("Panel Parent/FaderPanel");
        int n = 0;
        while (!(login->ActiveSelf() && !fader->ActiveSelf()) && n < 10000) {
            runner.RunFrame();
            ++n;
        }
        frames += n;
        benchmark::DoNotOptimize(n);
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    std::filesystem::remove_all(dataDir);
}
BENCHMARK(BM_StartupToSignInPanel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
