// GET of a 10,000-item catalogue node (the whole ShopItemData, as the client
// reads it at start-up), over a keep-alive connection.

#include <benchmark/benchmark.h>

#include "backend/admin/AdminSecret.h"
#include "backend/admin/ShopData.h"
#include "bench_backend_support.h"

using namespace benchsupport;

namespace {

// Measures how long one client waits for the full catalogue, first with the node unchanged between
// reads, then with a quantity written before each read. Both benchmarks start a fresh backend,
// fill it through an admin connection with what Catalogue builds, and repeat one prepared request
// on a single connection. Values derive from the index, so runs are repeatable: index 7 gives
// Item00007, a favorite in "Male" at 89007 with 7 pieces of size S.
nlohmann::json Catalogue(int items) {
    nlohmann::json node = nlohmann::json::object();
    for (int i = 0; i < items; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "Item%05d", i);
        // Lists of string-keyed pairs become JSON objects, while the list of four such objects
        // becomes an array, so sizes are addressed by position: SizeQuantity/0 is "S".
        node[id] = {{"Favorite", i % 7 == 0},
                    {"ItemId", id},
                    {"ItemName", std::string("Kemeja Flanel Kotak ") + id},
                    {"ItemCategory", i % 2 ? "Male" : "Female"},
                    {"ItemIconUrl", std::string("/v0/b/dunmarel-local.appspot.com/o/ShopItemData%2F") + id +
                                        "%2Ficon.jpg?alt=media&token=3c3ef971-714c-4e8e-8528-00136a173de6"},
                    {"ItemDescription", "Kemeja flanel lengan panjang dari katun tebal yang hangat dan nyaman."},
                    {"ItemPrice", 89000 + i},
                    {"SizeQuantity",
                     {{{"Size", "S"}, {"Quantity", i % 9}}, {{"Size", "M"}, {"Quantity", 4}},
                      {{"Size", "L"}, {"Quantity", 2}}, {{"Size", "XL"}, {"Quantity", 0}}}}};
    }
    return node;
}

void BM_GetCatalogue(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    BenchBackend backend;
    // The backend must be running by now, since its port and data directory are needed here.
    // kBenchRules gives ShopItemData no write rule, hence the admin connection for filling it.
    auto shop = backend::admin::ConnectShopData("http://127.0.0.1:" + std::to_string(backend.Port()),
                                                backend::admin::ReadSecret(backend.DataDir()));
    shop->Set("/ShopItemData", Catalogue(items));
    HttpConnection connection(backend.Port());
    const std::string request = HttpConnection::Request("GET", "/ShopItemData.json");
    std::string body;
    for (auto _ : state) {
        if (connection.Call(request, &body) != 200) {
            // SkipWithError does not leave the loop by itself, so the break is needed.
            state.SkipWithError("the read failed");
            break;
        }
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
    state.counters["items"] = items;
    state.counters["body_MB"] = static_cast<double>(body.size()) / 1e6;
}
// Real time counts because the reply is produced outside this thread, whose own CPU time would
// leave that work out.
BENCHMARK(BM_GetCatalogue)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same read right after a stock change in the catalogue: the node is
// written out afresh each time (no cached wire form).
void BM_GetCatalogueAfterStockChange(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    BenchBackend backend;
    auto shop = backend::admin::ConnectShopData("http://127.0.0.1:" + std::to_string(backend.Port()),
                                                backend::admin::ReadSecret(backend.DataDir()));
    shop->Set("/ShopItemData", Catalogue(items));
    HttpConnection connection(backend.Port());
    const std::string request = HttpConnection::Request("GET", "/ShopItemData.json");
    std::string body;
    int n = 0;
    for (auto _ : state) {
        // The write stays off the clock, so the figure covers the read alone.
        state.PauseTiming();
        shop->Update("/ShopItemData/Item00001/SizeQuantity/0", {{"Quantity", ++n}});
        state.ResumeTiming();
        if (connection.Call(request, &body) != 200) {
            state.SkipWithError("the read failed");
            break;
        }
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
    state.counters["items"] = items;
}
BENCHMARK(BM_GetCatalogueAfterStockChange)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
