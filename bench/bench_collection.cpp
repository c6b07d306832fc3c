// The synchronised collection against the local backend on loopback:
//   BM_CatalogueLoad      a 10,000-item catalogue node loaded by the catalogue
//                         collection (fetch, parse, sort, the two debug lines
//                         per child), with the heap the load holds when its
//                         records are in the list (reply text included) and after;
//   BM_RawCatalogueFetch  the same node fetched by the database client alone;
//   BM_ChangeLatency      a change written by another client (the shop's admin
//                         endpoint) until the collection's OnDatabaseChanged,
//                         with the frame loop ticking as fast as it can; p50 and
//                         p99 over 300 changes.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/GuiManager.h"
#include "app/Managers/LoadingManager.h"
#include "backend/Backend.h"
#include "backend/admin/AdminSecret.h"
#include "backend/admin/ClientConfig.h"
#include "engine/core/Scene.h"
#include "firebase/database/DatabaseClient.h"
#include "platform/http/HttpClient.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kItems = 10000;

// A backend with a catalogue of kItems articles and one app run bound to it.
class CatalogueRun {
public:
    explicit CatalogueRun(int items) {
        _folder = std::filesystem::temp_directory_path() / ("dunmarel-bench-collection-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_folder);
        backend::BackendOptions options;
        options.dataDir = _folder / "backend";
        options.seedDemoShop = false;
        options.log = [](const std::string&) {};
        _server = std::make_unique<backend::Backend>(options);
        _server->Start();
        _secret = backend::admin::ReadSecret(_folder / "backend");
        _scene = std::make_unique<engine::Scene>();
        _scene->Root().CreateChild("GuiManager")->AddComponent<Dunmarel::Assets::Scripts::Managers::GuiManager>();
        _scene->Root().CreateChild("LoadingManager")->AddComponent<LoadingManager>();
        FirebaseServices::Configure(firebase::FirebaseConfig::FromJson(backend::admin::ClientConfig(_server->BaseUrl(), nlohmann::json::object())),
                                    (_folder / "private").string());
        _scene->Root().CreateChild("FirebaseDatabaseManager")->AddComponent<FirebaseDatabaseManager>()->Initialize();
        nlohmann::json node = nlohmann::json::object();
        for (int i = 0; i < items; ++i) {
            std::string id = "SHOP" + std::to_string(100000 + i);
            node[id] = {{"Favorite", i % 7 == 0},
                        {"ItemId", id},
                        {"ItemName", "Linen shirt number " + std::to_string(i)},
                        {"ItemCategory", i % 2 ? "Shirt" : "Dress"},
                        {"ItemIconUrl", "/v0/b/shop/o/ShopItemData%2F" + id + "%2Ficon.jpg?alt=media"},
                        {"ItemDescription", "A light shirt of washed linen with a relaxed fit and mother-of-pearl buttons."},
                        {"ItemPrice", 150000 + i},
                        {"SizeQuantity", {{{"Size", "S"}, {"Quantity", 3}}, {{"Size", "M"}, {"Quantity", 5}}, {{"Size", "L"}, {"Quantity", 2}}}}};
        }
        AdminPut("ShopItemData", node.dump());
    }
    ~CatalogueRun() {
        _scene.reset();
        _server->Stop();
        std::filesystem::remove_all(_folder);
    }

    engine::Scene& Scene() { return *_scene; }
    void Frame() { _scene->Tick(1.0 / 60); }
    template <class F>
    void PumpUntil(F done) {
        while (!done()) Frame();
    }
    // Starts a write as the shop; done() tells when it was answered.
    std::shared_ptr<bool> AdminPut(const std::string& path, std::string body, bool wait = true) {
        auto answered = std::make_shared<bool>(false);
        platform::HttpRequest request = platform::HttpRequest::Put(_server->BaseUrl() + "/.admin/db/" + path, std::move(body), "application/json");
        request.Headers.emplace_back("Authorization", "Bearer " + _secret);
        platform::HttpClient::ForScene(*_scene).Start(request, [answered](const platform::HttpResponse&) { *answered = true; });
        if (wait) PumpUntil([&] { return *answered; });
        return answered;
    }

private:
    std::filesystem::path _folder;
    std::unique_ptr<backend::Backend> _server;
    std::unique_ptr<engine::Scene> _scene;
    std::string _secret;
};

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_CatalogueLoad(benchmark::State& state) {
    CatalogueRun run(kItems);
    auto& catalogue = FirebaseDatabaseManager::ShopItemDatabase();
    catalogue.InitializeDatabase();
    double retainedMb = 0, atLoadMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        catalogue.List.clear();
        catalogue.List.shrink_to_fit();
        malloc_trim(0);
        const std::size_t before = HeapInUse();
        state.ResumeTiming();
        bool loaded = false;
        // Heap in use when the records are in the list and the reply text is
        // still held: the load's high-water mark, near enough.
        catalogue.LoadDatabase([&] {
            loaded = true;
            atLoadMb = static_cast<double>(HeapInUse() - std::min(before, HeapInUse())) / (1024.0 * 1024.0);
        });
        run.PumpUntil([&] { return loaded; });
        retainedMb = static_cast<double>(HeapInUse() - std::min(before, HeapInUse())) / (1024.0 * 1024.0);
        if (catalogue.List.size() != static_cast<std::size_t>(kItems)) state.SkipWithError("the catalogue did not load whole");
    }
    state.counters["items"] = kItems;
    state.counters["retained_MB"] = retainedMb;
    state.counters["at_load_MB"] = atLoadMb;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_CatalogueLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RawCatalogueFetch(benchmark::State& state) {
    CatalogueRun run(kItems);
    for (auto _ : state) {
        auto read = FirebaseServices::Database().Get("ShopItemData");
        run.PumpUntil([&] { return read.IsCompleted(); });
        if (!read.IsCompletedSuccessfully() || read.Result().ChildrenCount() != static_cast<std::size_t>(kItems))
            state.SkipWithError("the raw fetch failed");
    }
    state.counters["items"] = kItems;
}
BENCHMARK(BM_RawCatalogueFetch)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ChangeLatency(benchmark::State& state) {
    CatalogueRun run(100);
    auto& catalogue = FirebaseDatabaseManager::ShopItemDatabase();
    bool ready = false;
    catalogue.OnInitialized().AddListener([&] { ready = true; });
    catalogue.Initialize();
    run.PumpUntil([&] { return ready; });
    int changes = 0;
    catalogue.OnDatabaseChanged.AddListener([&](std::shared_ptr<ShopItemData>, ChangeStatusEnum) { ++changes; });
    // Let the stream open and deliver the node before measuring.
    const auto warm = Clock::now();
    while (Clock::now() - warm < std::chrono::milliseconds(300)) run.Frame();
    std::vector<double> latenciesMs;
    for (auto _ : state) {
        latenciesMs.clear();
        for (int i = 0; i < 300; ++i) {
            const int seen = changes;
            const auto start = Clock::now();
            run.AdminPut("ShopItemData/SHOP100007/ItemPrice", std::to_string(200000 + i), false);
            run.PumpUntil([&] { return changes > seen; });
            latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    std::sort(latenciesMs.begin(), latenciesMs.end());
    state.counters["p50_ms"] = latenciesMs[latenciesMs.size() / 2];
    state.counters["p99_ms"] = latenciesMs[latenciesMs.size() * 99 / 100];
    state.counters["max_ms"] = latenciesMs.back();
}
BENCHMARK(BM_ChangeLatency)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
