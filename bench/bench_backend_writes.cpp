// Durable small writes: PUT of a cart record, each on disk (the database's
// write log, fdatasync'd; group commit) before its reply, from N concurrent
// keep-alive clients.
// Anchor in the same run: redis-server SET of the same record, with the
// append-only file synced on every write (durable like ours) and without.

#include <atomic>

#include <benchmark/benchmark.h>

#include "bench_backend_support.h"

using namespace benchsupport;

namespace {

constexpr int kWritesPerClient = 200;

std::string CartRecord(int client, int n) {
    return R"({"CartId":"Cart)" + std::to_string(client) + R"(","UserId":"user)" + std::to_string(client) +
           R"(","CartItemList":[{"ShopItemId":"Item001","CartItemSizeList":[{"Size":"S","Total":)" +
           std::to_string(n % 5) + R"(},{"Size":"M","Total":1},{"Size":"L","Total":0}]}]})";
}

void RunClients(int clients, const std::function<void(int)>& body) {
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) threads.emplace_back(body, c);
    for (auto& t : threads) t.join();
}

// Args: clients, and 1 for "databaseSync": "normal" (written but not synced:
// survives a killed process, not a power cut) to show the share of the sync.
void BM_DurableCartPut(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    BenchBackend backend(nlohmann::json{{"databaseSync", state.range(1) ? "normal" : "full"}});
    std::atomic<int> failures{0};
    for (auto _ : state) {
        RunClients(clients, [&](int c) {
            HttpConnection connection(backend.Port());
            const std::string target = "/Cart/Cart" + std::to_string(c) + ".json?print=silent";
            for (int i = 0; i < kWritesPerClient; ++i)
                if (connection.Call(HttpConnection::Request("PUT", target, CartRecord(c, i))) != 204) ++failures;
        });
    }
    if (failures) state.SkipWithError("a write was refused");
    state.SetItemsProcessed(state.iterations() * clients * kWritesPerClient);
    state.counters["clients"] = clients;
    state.counters["synced"] = state.range(1) ? 0 : 1;
}
BENCHMARK(BM_DurableCartPut)
    ->Args({1, 0})->Args({1, 1})->Args({16, 0})->Args({64, 0})->Args({128, 0})->Args({64, 1})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RedisCartSet(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    const bool fsyncAlways = state.range(1) != 0;
    auto redis = RedisServer::Start(fsyncAlways);
    if (!redis) {
        state.SkipWithError("redis-server is not installed (scripts/bench installs it)");
        return;
    }
    for (auto _ : state) {
        RunClients(clients, [&](int c) {
            RedisConnection connection(redis->Port());
            const std::string key = "Cart/Cart" + std::to_string(c);
            for (int i = 0; i < kWritesPerClient; ++i) connection.Call(RedisCommand({"SET", key, CartRecord(c, i)}));
        });
    }
    state.SetItemsProcessed(state.iterations() * clients * kWritesPerClient);
    state.counters["clients"] = clients;
    state.counters["fsync_always"] = fsyncAlways ? 1 : 0;
}
BENCHMARK(BM_RedisCartSet)
    ->Args({1, 1})->Args({64, 1})->Args({128, 1})->Args({64, 0})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
