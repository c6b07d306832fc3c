// Loading a 10,000-item catalogue node through the database client: the raw
// fetch over the frame loop's HTTP, the client's read (fetch plus checking
// the text and finding the children), and that read with every child made
// into a record with the catalogue item's stored fields, with the heap each
// one holds afterwards. BM_RecordsFromText times the records alone, read
// from a node already in memory: by the text reader the collections use,
// and (reader:0) by the tree reader it falls back to.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <thread>

#include "backend/admin/AdminSecret.h"
#include "backend/admin/ShopData.h"
#include "bench_backend_support.h"
#include "engine/core/Scene.h"
#include "engine/json/Record.h"
#include "engine/json/RecordView.h"
#include "firebase/database/DatabaseClient.h"
#include "platform/http/HttpClient.h"

using namespace benchsupport;

namespace {

// The stored fields of a catalogue item, read the way the app reads its records.
struct Stock {
    std::string Size;
    int Quantity = 0;
    template <class V>
    void Fields(V& v) {
        v("Size", Size);
        v("Quantity", Quantity);
    }
};
struct CatalogueRecord {
    bool Favorite = false;
    std::string ItemId, ItemName, ItemCategory, ItemIconUrl, ItemDescription;
    int ItemPrice = 0;
    std::vector<Stock> SizeQuantity;
    template <class V>
    void Fields(V& v) {
        v("Favorite", Favorite);
        v("ItemId", ItemId);
        v("ItemName", ItemName);
        v("ItemCategory", ItemCategory);
        v("ItemIconUrl", ItemIconUrl);
        v("ItemDescription", ItemDescription);
        v("ItemPrice", ItemPrice);
        v("SizeQuantity", SizeQuantity);
    }
};

// Builds the node as an object keyed by item id, with values that vary by index. Item 10 gets the
// key Item00010, Favorite false (10 % 7 is 3), category Female, price 89010 and 1 piece in size S
// (10 % 9).
nlohmann::json Catalogue(int items) {
    nlohmann::json node = nlohmann::json::object();
    for (int i = 0; i < items; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "Item%05d", i);
        // The JSON library turns a braced list of string-and-value pairs into an object and other
        // lists into arrays, so the nesting of braces under SizeQuantity yields an array of four
        // objects.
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

struct CatalogueBackend {
    BenchBackend backend;
    // Declared after backend because members are initialised in that order, and the port is known
    // only once the backend exists.
    std::string url = "http://127.0.0.1:" + std::to_string(backend.Port());
    // Stores the whole catalogue with a single write through the admin connection, before a
    // benchmark starts its loop. That connection is released when the constructor ends, while the
    // backend lives as long as this object.
    explicit CatalogueBackend(int items) {
        auto shop = backend::admin::ConnectShopData(url, backend::admin::ReadSecret(backend.DataDir()));
        shop->Set("/ShopItemData", Catalogue(items));
    }
    firebase::FirebaseConfig Config() const {
        firebase::FirebaseConfig config;
        config.DatabaseUrl = url;
        return config;
    }
};

// Ticks the scene without sleeping until the task is done.
template <class T>
void Drive(engine::Scene& scene, const engine::Task<T>& task) {
    // Completion includes failure, so callers must check IsCompletedSuccessfully before they read
    // the result. Yielding lets other threads run without adding a sleep to the measured time.
    while (!task.IsCompleted()) {
        scene.Tick(1.0 / 60);
        std::this_thread::yield();
    }
    // One more frame after completion lets work queued by the finishing task run before the caller
    // goes on.
    scene.Tick(1.0 / 60);
}

// The figure covers the process's malloc use, not one object's, so callers take a reading before
// and after a read and report the difference.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_CatalogueRawFetch(benchmark::State& state) {
    CatalogueBackend server(static_cast<int>(state.range(0)));
    engine::Scene scene;
    // This client is tied to the scene, so the ticks in Drive are what move the request forward.
    auto& http = platform::HttpClient::ForScene(scene);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto task = http.Send(platform::HttpRequest::Get(server.url + "/ShopItemData.json"));
        Drive(scene, task);
        if (!task.IsCompletedSuccessfully()) state.SkipWithError("the read failed");
        else bytes = task.Result().Body.size();
    }
    state.counters["body_MB"] = static_cast<double>(bytes) / 1e6;
}
// Real time is used because much of a fetch is spent waiting for the server, which this thread's
// CPU time would not show in full.
BENCHMARK(BM_CatalogueRawFetch)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CatalogueClientRead(benchmark::State& state) {
    CatalogueBackend server(static_cast<int>(state.range(0)));
    engine::Scene scene;
    firebase::database::DatabaseClient client(server.Config(), scene, nullptr);
    double heap = 0;
    for (auto _ : state) {
        std::size_t before = HeapInUse();
        auto task = client.Get("ShopItemData");
        Drive(scene, task);
        if (!task.IsCompletedSuccessfully()) {
            state.SkipWithError("the read failed");
            break;
        }
        std::size_t children = 0;
        // Visits each child and asks for its text, so the timing covers finding the children as
        // well as receiving the node. The comparison adds 1 for each child whose text is not
        // empty.
        for (const auto& child : task.Result().Children()) children += child.RawJson().size() > 0;
        benchmark::DoNotOptimize(children);
        // Taken while the task is still in scope, so the result it holds counts towards the
        // figure.
        heap = static_cast<double>(HeapInUse() - before) / 1e6;
    }
    state.counters["heap_MB"] = heap;
}
BENCHMARK(BM_CatalogueClientRead)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CatalogueReadIntoRecords(benchmark::State& state) {
    CatalogueBackend server(static_cast<int>(state.range(0)));
    engine::Scene scene;
    firebase::database::DatabaseClient client(server.Config(), scene, nullptr);
    double heap = 0;
    for (auto _ : state) {
        std::size_t before = HeapInUse();
        // Declared outside the inner block so that the records outlive the task and the snapshots.
        // The heap reading after the block then shows what an app that keeps only records would
        // hold.
        std::vector<std::shared_ptr<CatalogueRecord>> list;
        {
            auto task = client.Get("ShopItemData");
            Drive(scene, task);
            if (!task.IsCompletedSuccessfully()) {
                state.SkipWithError("the read failed");
                break;
            }
            auto children = task.Result().Children();
            // Reserving the full count up front avoids regrowing the vector, which would add
            // copying to the time.
            list.reserve(children.size());
            for (const auto& child : children)
                list.push_back(engine::json::ReadRecordText<CatalogueRecord>(child.RawJson(), child.TextAfterRawJson()));
        }
        heap = static_cast<double>(HeapInUse() - before) / 1e6; // the records alone, the text released
        benchmark::DoNotOptimize(list.data());
        // Compares the number of records with the number of items stored, so a read that lost
        // children is reported as an error and not as a fast result.
        if (list.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("records missing");
    }
    state.counters["records_heap_MB"] = heap;
}
BENCHMARK(BM_CatalogueReadIntoRecords)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The node is built and parsed once, before the loop, so neither the network nor the first parse
// is part of the time. Argument 1 picks the text reader and 0 the tree reader, both fed from the
// same children.
void BM_RecordsFromText(benchmark::State& state) {
    const bool byText = state.range(0) != 0;
    auto node = firebase::database::DataSnapshot::Parse("ShopItemData", Catalogue(10000).dump());
    if (!node) {
        state.SkipWithError("the catalogue does not parse");
        return;
    }
    std::vector<std::shared_ptr<CatalogueRecord>> list;
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing destroys the previous iteration's records. With the clock stopped, neither that
        // nor the reserve counts as reading time.
        list.clear();
        list.reserve(node->ChildrenCount());
        state.ResumeTiming();
        node->ForEachChild([&](const firebase::database::DataSnapshot& child) {
            list.push_back(byText ? engine::json::ReadRecordText<CatalogueRecord>(child.RawJson(), child.TextAfterRawJson())
                                  : engine::json::FromJsonText<CatalogueRecord>(child.RawJson()));
        });
        // Checks the count and that the last record was really made; the first test guards back(),
        // which must not be called on an empty list.
        if (list.size() != 10000 || !list.back()) state.SkipWithError("records missing");
    }
    // The flags multiply 10,000 by the iterations, divide by the time and invert the result,
    // giving seconds per record. At 20 ms an iteration that is 0.02 / 10,000, or 0.000002 seconds,
    // which the console shows with a unit prefix.
    state.counters["ns_per_record"] = benchmark::Counter(10000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordsFromText)->ArgName("reader")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
