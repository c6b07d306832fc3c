// The courier-cost service: a cost answer and a subdistrict list as server
// time (the handler alone, no sockets), and cost requests a second over
// loopback from 1 and 50 keep-alive clients.
//
// The tables are generated here at the size of the full ones: 34 provinces,
// 501 cities, 6,994 subdistricts (the shop's city, 152, holds 50 of them).
// COURIER_REGIONS names a folder of real tables (province.csv, city.csv,
// subdistrict.csv) to measure those instead.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "backend/courier/CourierService.h"
#include "bench_backend_support.h"

using namespace benchsupport;

namespace {

// Given to the service as its key and sent by the requests in their "key" header, so both sides
// agree.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
// In the generated tables subdistrict 2096 belongs to city 150: cities 1 to 149 take 14 ids each,
// up to 2086, and city 150 has 2087 to 2100.
constexpr const char* kCostForm =
    "origin=152&originType=city&destination=2096&destinationType=subdistrict&weight=3000&courier=jne";

constexpr int kProvinces = 34, kCities = 501, kSubdistricts = 6994, kShopCitySubdistricts = 50;

// The three CSV files of a table of the full size.
struct TableFiles {
    // Each string is the whole text of one file, header line included.
    std::string provinces, cities, subdistricts;
};

TableFiles SyntheticTables() {
    TableFiles files{"province_id,province\n", "city_id,province_id,province,type,city_name,postal_code\n",
                     "subdistrict_id,province_id,province,city_id,city,type,subdistrict_name\n"};
    // Used for both the city and the subdistrict rows, so the two files name the same province for
    // a city. City 34 falls in province 1 and city 33 in province 34; city 152 is set to 6 where
    // the formula would give 17.
    auto provinceOf = [](int city) { return city == 152 ? 6 : 1 + city % kProvinces; };
    for (int p = 1; p <= kProvinces; ++p) files.provinces += std::to_string(p) + ",Provinsi " + std::to_string(p) + "\n";
    for (int c = 1; c <= kCities; ++c) {
        const int p = provinceOf(c);
        files.cities += std::to_string(c) + "," + std::to_string(p) + ",Provinsi " + std::to_string(p) + "," +
                        (c % 4 == 0 ? "Kota" : "Kabupaten") + ",Kota " + std::to_string(c) + "," + std::to_string(10000 + c) + "\n";
    }
    // 50 in the shop's city, the rest spread as evenly as they go.
    int id = 1;
    const int others = kSubdistricts - kShopCitySubdistricts;
    for (int c = 1; c <= kCities; ++c) {
        // The other 500 cities share 6,944 subdistricts: 13 each, with 444 left over. The first
        // 444 of them get one more, and subtracting (c > 152) closes the gap the shop's city
        // leaves in the count. So cities up to 445 have 14, those from 446 have 13, and the total
        // is 444 * 14 + 56 * 13 + 50 = 6,994.
        const int n = c == 152 ? kShopCitySubdistricts : others / (kCities - 1) + (c - (c > 152) <= others % (kCities - 1) ? 1 : 0);
        const int p = provinceOf(c);
        // The id runs on from city to city, so it is unique over the whole table.
        for (int i = 0; i < n; ++i, ++id)
            files.subdistricts += std::to_string(id) + "," + std::to_string(p) + ",Provinsi " + std::to_string(p) + "," +
                                  std::to_string(c) + ",Kota " + std::to_string(c) + ",Kota,Kecamatan " + std::to_string(id) + "\n";
    }
    return files;
}

// The folder of the tables the backend loads: COURIER_REGIONS, or the
// generated tables written once to a temporary folder.
std::string RegionsFolder() {
    if (const char* dir = std::getenv("COURIER_REGIONS")) return dir;
    // Initialised on the first call only; later calls return the same path without writing again.
    static const std::string folder = [] {
        // The process id keeps runs going on at the same time out of each other's folders.
        auto dir = std::filesystem::temp_directory_path() / ("dunmarel-bench-regions-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const auto files = SyntheticTables();
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before anyone gets the path.
        std::ofstream(dir / "province.csv") << files.provinces;
        std::ofstream(dir / "city.csv") << files.cities;
        std::ofstream(dir / "subdistrict.csv") << files.subdistricts;
        return dir.string();
    }();
    return folder;
}

std::shared_ptr<const backend::courier::RegionTable> Regions() {
    // Loaded once and shared read-only by the handler benchmarks, which build their service before
    // the timed loop, so loading is not measured.
    static auto table = std::make_shared<const backend::courier::RegionTable>(backend::courier::RegionTable::Load(RegionsFolder()));
    return table;
}

// Builds the request as the handler receives it, already parsed, so no HTTP parsing is in the
// server time.
backend::HttpRequest Request(std::string method, std::string path, std::map<std::string, std::string> query,
                             std::string body) {
    backend::HttpRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.query = std::move(query);
    request.body = std::move(body);
    request.headers = {{"key", kKey}, {"content-type", "application/x-www-form-urlencoded"}};
    return request;
}

void BM_CostServerTime(benchmark::State& state) {
    backend::courier::CourierService service(kKey, Regions());
    auto request = Request("POST", "/courier/cost", {}, kCostForm);
    for (auto _ : state) {
        auto reply = service.Cost(request);
        if (reply.status != 200) state.SkipWithError("the cost request was refused");
        // Keeps the compiler from dropping a reply that nothing else reads.
        benchmark::DoNotOptimize(reply.body.data());
    }
    state.counters["subdistricts"] = static_cast<double>(Regions()->SubdistrictCount());
}
BENCHMARK(BM_CostServerTime)->Unit(benchmark::kMicrosecond);

// The city with the most subdistricts of the loaded table.
int LargestCity() {
    int best = 152;
    std::size_t most = 0;
    // Only a strictly larger count replaces the best, so the first city wins a tie, and a table
    // without subdistricts gives 152. With the generated tables 152 wins, with 50 against 14 at
    // most.
    for (const auto& city : Regions()->Cities())
        if (Regions()->SubdistrictsOf(city.id).size() > most) most = Regions()->SubdistrictsOf(city.id).size(), best = city.id;
    return best;
}

void BM_SubdistrictServerTime(benchmark::State& state) {
    backend::courier::CourierService service(kKey, Regions());
    // Chosen before the loop, so the search over all cities is not timed.
    const int city = LargestCity();
    auto request = Request("GET", "/courier/subdistrict", {{"city", std::to_string(city)}}, "");
    for (auto _ : state) {
        auto reply = service.Subdistrict(request);
        if (reply.status != 200) state.SkipWithError("the subdistrict request was refused");
        benchmark::DoNotOptimize(reply.body.data());
    }
    state.counters["subdistricts"] = static_cast<double>(Regions()->SubdistrictCount());
    state.counters["rows_answered"] = static_cast<double>(Regions()->SubdistrictsOf(city).size());
}
BENCHMARK(BM_SubdistrictServerTime)->Unit(benchmark::kMicrosecond);

// Each client connects anew in every iteration, inside the timed part; the cost of that is spread
// over these requests.
constexpr int kCostsPerClient = 200;

// Args: clients. Items: cost answers a second, across all clients.
void BM_CostOverLoopback(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    // The backend gets the folder's path here, not the table the handler benchmarks share.
    nlohmann::json settings = {{"courierApiKey", kKey}, {"courierRegions", RegionsFolder()}};
    BenchBackend backend(settings);
    const std::string body = kCostForm;
    // The same bytes serve every client; the threads only read them, and they are joined before
    // the string goes away. HTTP/1.1 keeps the connection open without a header asking for it.
    const std::string request = "POST /courier/cost HTTP/1.1\r\nHost: 127.0.0.1\r\nkey: " + std::string(kKey) +
                                "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    // Counted by all client threads at once, hence atomic; the benchmark's state is touched only
    // by the main thread, after the loop.
    std::atomic<int> failures{0};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&] {
                // One connection for each thread, so the clients share no socket and need no lock.
                HttpConnection connection(backend.Port());
                for (int i = 0; i < kCostsPerClient; ++i)
                    if (connection.Call(request) != 200) ++failures;
            });
        // An iteration lasts until the slowest client is done.
        for (auto& t : threads) t.join();
    }
    if (failures) state.SkipWithError("a cost request was refused");
    // With 50 clients an iteration counts 50 * 200 = 10,000 answers.
    state.SetItemsProcessed(state.iterations() * clients * kCostsPerClient);
    state.counters["clients"] = clients;
}
// The main thread spends the iteration waiting in join, so its CPU time would make the rate far
// too high; wall time is used.
BENCHMARK(BM_CostOverLoopback)->Arg(1)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

// Written out in place of the library's main so that the generated folder can be removed after the
// last benchmark.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The test matters: with COURIER_REGIONS set, RegionsFolder() returns the user's own folder,
    // and this would delete it.
    if (!std::getenv("COURIER_REGIONS")) std::filesystem::remove_all(RegionsFolder());
    return 0;
}
