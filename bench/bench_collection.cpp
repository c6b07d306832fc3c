// The synchronised collection against the backend program on loopback, in a
// process of its own, so that this process's memory is the client's alone:
//   BM_CatalogueLoad      a 10,000-item catalogue node loaded by the catalogue
//                         collection (fetch, parse, sort; no sink keeps the
//                         two debug lines per child, so the records are made
//                         while the node arrives), with the heap the load
//                         holds when its records are in the list and after, and the client's peak resident memory while
//                         loading (peak_rss_MB; rss_before_MB before the first
//                         load, with the listener's copy of the node; the peak
//                         while the listener received it, listener_peak_MB;
//                         of what is resident when the records are in the
//                         list, the process's private memory, anon_at_load_MB,
//                         the rest being mapped files: code and libraries);
//   BM_RawCatalogueFetch  the same node fetched by the database client alone.
// Both run twice: trimmed:1 hands the free heap back to the system before
// each load, as a fresh run's first load finds it (every page of the reply
// and the records is faulted in anew); trimmed:0 reuses the heap of the
// load before.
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
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/GuiManager.h"
#include "app/Managers/LoadingManager.h"
#include "backend/admin/AdminSecret.h"
#include "backend/admin/ClientConfig.h"
#include "engine/core/Scene.h"
#include "firebase/database/DatabaseClient.h"
#include "platform/http/HttpClient.h"
#include "bench_backend_program.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kItems = 10000;

// The catalogue node's text: items articles, written straight as text so
// that setting up costs this process no tree.
std::string CatalogueText(int items) {
    std::string text = "{";
    char item[512];
    for (int i = 0; i < items; ++i) {
        const int id = 100000 + i;
        std::snprintf(item, sizeof item,
                      "%s\"SHOP%d\":{\"Favorite\":%s,\"ItemId\":\"SHOP%d\",\"ItemName\":\"Linen shirt number %d\","
                      "\"ItemCategory\":\"%s\",\"ItemIconUrl\":\"/v0/b/shop/o/ShopItemData%%2FSHOP%d%%2Ficon.jpg?alt=media\","
                      "\"ItemDescription\":\"A light shirt of washed linen with a relaxed fit and mother-of-pearl buttons.\","
                      "\"ItemPrice\":%d,\"SizeQuantity\":[{\"Size\":\"S\",\"Quantity\":3},{\"Size\":\"M\",\"Quantity\":5},"
                      "{\"Size\":\"L\",\"Quantity\":2}]}",
                      i ? "," : "", id, i % 7 == 0 ? "true" : "false", id, i, i % 2 ? "Shirt" : "Dress", id, 150000 + i);
        text += item;
    }
    return text + "}";
}

// This process's resident memory now (VmRSS) or at its peak (VmHWM), from /proc.
double ResidentMB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::string_view(field).size(), nullptr) / 1024.0;
    return 0;
}
// Starts a new peak of resident memory from what is resident now.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The backend program with a catalogue of items articles and one app run bound to it.
class CatalogueRun {
public:
    explicit CatalogueRun(int items) {
        _secret = backend::admin::ReadSecret(_server.DataDir());
        _baseUrl = "http://127.0.0.1:" + std::to_string(_server.Port());
        _scene = std::make_unique<engine::Scene>();
        _scene->Root().CreateChild("GuiManager")->AddComponent<Dunmarel::Assets::Scripts::Managers::GuiManager>();
        _scene->Root().CreateChild("LoadingManager")->AddComponent<LoadingManager>();
        _folder = std::filesystem::temp_directory_path() / ("dunmarel-bench-collection-" + std::to_string(::getpid()));
        FirebaseServices::Configure(firebase::FirebaseConfig::FromJson(backend::admin::ClientConfig(_baseUrl, nlohmann::json::object())),
                                    (_folder / "private").string());
        _scene->Root().CreateChild("FirebaseDatabaseManager")->AddComponent<FirebaseDatabaseManager>()->Initialize();
        AdminPut("ShopItemData", CatalogueText(items));
    }
    ~CatalogueRun() {
        _scene.reset();
        std::filesystem::remove_all(_folder);
    }

    engine::Scene& Scene() { return *_scene; }
    void Frame() { _scene->Tick(1.0 / 60); }
    // Runs frames for a while: for streams to open and deliver.
    void Settle() {
        const auto start = Clock::now();
        while (Clock::now() - start < std::chrono::milliseconds(500)) Frame();
    }
    template <class F>
    void PumpUntil(F done) {
        while (!done()) Frame();
    }
    // Starts a write as the shop; done() tells when it was answered.
    std::shared_ptr<bool> AdminPut(const std::string& path, std::string body, bool wait = true) {
        auto answered = std::make_shared<bool>(false);
        platform::HttpRequest request = platform::HttpRequest::Put(_baseUrl + "/.admin/db/" + path, std::move(body), "application/json");
        request.Headers.emplace_back("Authorization", "Bearer " + _secret);
        platform::HttpClient::ForScene(*_scene).Start(request, [answered](const platform::HttpResponse&) { *answered = true; });
        if (wait) PumpUntil([&] { return *answered; });
        return answered;
    }

private:
    benchsupport::BackendProgram _server;
    std::string _baseUrl;
    std::filesystem::path _folder;
    std::unique_ptr<engine::Scene> _scene;
    std::string _secret;
};

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Before each load: the heap handed back to the system when the run asks for it.
void PrepareHeap(const benchmark::State& state) {
    if (state.range(0)) malloc_trim(0);
}

void BM_CatalogueLoad(benchmark::State& state) {
    CatalogueRun run(kItems);
    auto& catalogue = FirebaseDatabaseManager::ShopItemDatabase();
    // The collection's listener receives the whole node first and keeps a
    // copy of it: that peak apart, and the copy held before the loads.
    malloc_trim(0);
    ResetPeakResident();
    catalogue.InitializeDatabase();
    run.Settle();
    const double listenerPeak = ResidentMB("VmHWM:");
    double retainedMb = 0, atLoadMb = 0, anonAtLoadMb = 0;
    malloc_trim(0);
    const double rssBefore = ResidentMB("VmRSS:");
    ResetPeakResident();
    for (auto _ : state) {
        state.PauseTiming();
        catalogue.List.clear();
        catalogue.List.shrink_to_fit();
        PrepareHeap(state);
        const std::size_t before = HeapInUse();
        state.ResumeTiming();
        bool loaded = false;
        // Heap in use when the records are in the list: the load's
        // high-water mark, near enough.
        catalogue.LoadDatabase([&] {
            loaded = true;
            atLoadMb = static_cast<double>(HeapInUse() - std::min(before, HeapInUse())) / (1024.0 * 1024.0);
            anonAtLoadMb = ResidentMB("RssAnon:");
        });
        run.PumpUntil([&] { return loaded; });
        state.PauseTiming(); // reading the heap's figures walks its free lists
        retainedMb = static_cast<double>(HeapInUse() - std::min(before, HeapInUse())) / (1024.0 * 1024.0);
        if (catalogue.List.size() != static_cast<std::size_t>(kItems)) state.SkipWithError("the catalogue did not load whole");
        state.ResumeTiming();
    }
    state.counters["items"] = kItems;
    state.counters["retained_MB"] = retainedMb;
    state.counters["at_load_MB"] = atLoadMb;
    state.counters["listener_peak_MB"] = listenerPeak;
    state.counters["rss_before_MB"] = rssBefore;
    state.counters["peak_rss_MB"] = ResidentMB("VmHWM:");
    state.counters["anon_at_load_MB"] = anonAtLoadMb;
}
BENCHMARK(BM_CatalogueLoad)->ArgName("trimmed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_RawCatalogueFetch(benchmark::State& state) {
    CatalogueRun run(kItems);
    std::optional<engine::Task<firebase::database::DataSnapshot>> read;
    malloc_trim(0);
    const double rssBefore = ResidentMB("VmRSS:");
    ResetPeakResident();
    for (auto _ : state) {
        // The reply of the fetch before is released untimed, as a load's records are.
        state.PauseTiming();
        read.reset();
        PrepareHeap(state);
        state.ResumeTiming();
        read = FirebaseServices::Database().Get("ShopItemData");
        run.PumpUntil([&] { return read->IsCompleted(); });
        if (!read->IsCompletedSuccessfully() || read->Result().ChildrenCount() != static_cast<std::size_t>(kItems))
            state.SkipWithError("the raw fetch failed");
    }
    state.counters["items"] = kItems;
    state.counters["rss_before_MB"] = rssBefore;
    state.counters["peak_rss_MB"] = ResidentMB("VmHWM:");
}
BENCHMARK(BM_RawCatalogueFetch)->ArgName("trimmed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);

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
    run.Settle();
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
