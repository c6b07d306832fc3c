// ShopPanel::SetCategory over the tiles of a large catalogue, the shop panel
// shown (so every tile that becomes visible refreshes its wishlist heart):
// the four kinds of selection in turn, a category, the hot offers, another
// category and a wishlist of 50 items. Tiles, layout and pictures are built
// once, outside the timing.

#include <benchmark/benchmark.h>

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "bench_catalogue_support.h"

namespace {

void BM_SetCategory(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    bench_catalogue::CatalogueScene catalogue(items);
    auto& wishlist = FirebaseAuthenticationManager::Instance()->ProfileData->WishlistItemId;
    for (int i = 0; i < 50; ++i) wishlist.push_back("Item" + std::to_string(100000 + i * (items / 50)));
    const char* selections[] = {"Male", "Hot Offer", "female", "Wishlist"};
    auto* shop = catalogue.Shop();
    std::size_t next = 0;
    for (auto _ : state) {
        shop->SetCategory(selections[next++ % 4]);
        benchmark::ClobberMemory();
    }
    state.counters["tiles"] = static_cast<double>(items);
    state.counters["per_tile_ns"] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate |
                                                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_SetCategory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
