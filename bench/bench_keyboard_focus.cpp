// The keyboard on the shop panel with 1,000 and 10,000 tiles shown at
// 1920 x 1080 (pictures arrived, the bars around it): the time from a key
// going down to the focus having moved, with the Tab stops gathered, the
// reading order found and the new stop scrolled into view. Tab walks on
// through the tiles (and their hearts); an arrow moves between tiles.

#include <benchmark/benchmark.h>

#include "bench_catalogue_support.h"
#include "engine/input/EventSystem.h"
#include "engine/input/FocusOrder.h"

namespace {

void ShowAllTiles(bench_catalogue::CatalogueScene& catalogue) {
    for (const auto& record : FirebaseDatabaseManager::ShopItemDatabase().List) record->Show(true);
    catalogue.scene->SetScreenSize(1920, 1080);
    engine::layout::UpdateNow(*catalogue.scene);
}

void Press(engine::EventSystem& events, engine::Key key) {
    events.PressKey(key);
    events.DispatchQueued();
}

void BM_TabOnTheShopPanel(benchmark::State& state) {
    bench_catalogue::CatalogueScene catalogue(static_cast<int>(state.range(0)));
    ShowAllTiles(catalogue);
    auto& events = engine::EventSystem::Of(*catalogue.scene);
    for (auto _ : state) Press(events, engine::Key::Tab);
    state.counters["tiles"] = static_cast<double>(state.range(0));
    state.counters["stops"] = static_cast<double>(engine::TabStops(*catalogue.scene).size());
}
BENCHMARK(BM_TabOnTheShopPanel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ArrowBetweenShopTiles(benchmark::State& state) {
    bench_catalogue::CatalogueScene catalogue(static_cast<int>(state.range(0)));
    ShowAllTiles(catalogue);
    auto& events = engine::EventSystem::Of(*catalogue.scene);
    // Onto the first tile, then right and left along its row.
    for (int i = 0; i < 8 && !(events.Focused() && events.FocusedComponent()->GetObject()->Parent() == catalogue.Shop()->ShopItemDataParent.Get()); ++i)
        Press(events, engine::Key::Tab);
    bool right = true;
    for (auto _ : state) {
        Press(events, right ? engine::Key::Right : engine::Key::Left);
        right = !right;
    }
    state.counters["tiles"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ArrowBetweenShopTiles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
