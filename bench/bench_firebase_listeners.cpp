// Node listeners over the local backend: how long a change written by
// another client takes to reach a listener while the scene runs at 60 frames
// a second (end to end: the other client's write, the durable commit, the
// stream, the frame that delivers it), and what one frame costs with 50
// listener streams open and nothing arriving.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "bench_backend_support.h"
#include "engine/core/Scene.h"
#include "firebase/database/DatabaseClient.h"
#include "platform/http/HttpClient.h"

using namespace benchsupport;
using firebase::database::DataSnapshot;

namespace {

firebase::FirebaseConfig ConfigFor(const BenchBackend& backend) {
    firebase::FirebaseConfig config;
    config.DatabaseUrl = "http://127.0.0.1:" + std::to_string(backend.Port());
    return config;
}

void TickUntil(engine::Scene& scene, const std::function<bool()>& done) {
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (Clock::now() > deadline) throw std::runtime_error("timed out");
        scene.Tick(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void BM_ChangeReachesListener(benchmark::State& state) {
    const int changes = static_cast<int>(state.range(0));
    BenchBackend backend;
    engine::Scene scene;
    firebase::database::DatabaseClient client(ConfigFor(backend), scene, nullptr);
    auto listener = client.Listen("room");
    std::mutex mutex;
    std::vector<Clock::time_point> sentAt(static_cast<std::size_t>(changes));
    std::vector<double> latencyMs;
    bool loaded = false;
    listener->OnValue.AddListener([&](const DataSnapshot&) { loaded = true; });
    auto arrived = [&](const DataSnapshot& child) {
        auto now = Clock::now();
        int index = std::atoi(child.Key().c_str() + 1);
        std::lock_guard lock(mutex);
        latencyMs.push_back(std::chrono::duration<double, std::milli>(now - sentAt[static_cast<std::size_t>(index)]).count());
    };
    listener->OnChildAdded.AddListener(arrived);
    TickUntil(scene, [&] { return loaded; });

    for (auto _ : state) {
        std::atomic<bool> done{false};
        // The other client: plain keep-alive HTTP from its own thread, one change every 50 ms,
        // out of step with the frames.
        std::thread writer([&] {
            HttpConnection connection(backend.Port());
            for (int i = 0; i < changes; ++i) {
                std::string request = HttpConnection::Request("PUT", "/room/m" + std::to_string(i) + ".json?print=silent",
                                                              "{\"n\":" + std::to_string(i) + "}");
                {
                    std::lock_guard lock(mutex);
                    sentAt[static_cast<std::size_t>(i)] = Clock::now();
                }
                connection.Call(request);
                std::this_thread::sleep_for(std::chrono::milliseconds(47 + i % 7));
            }
            done = true;
        });
        // The frame loop at 60 frames a second.
        auto next = Clock::now();
        while (true) {
            {
                std::lock_guard lock(mutex);
                if (done && latencyMs.size() == static_cast<std::size_t>(changes)) break;
            }
            scene.Tick(1.0 / 60);
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        writer.join();
    }
    std::sort(latencyMs.begin(), latencyMs.end());
    auto at = [&](double q) { return latencyMs[std::min(latencyMs.size() - 1, static_cast<std::size_t>(q * latencyMs.size()))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencyMs.back();
    state.counters["p99_frames"] = at(0.99) / 16.667; // in frames of 1/60 s
}
BENCHMARK(BM_ChangeReachesListener)->Arg(400)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// One frame (HTTP pump, the clients' timers, the rest of an empty frame)
// with listeners open on N nodes and nothing arriving.
void BM_FrameWithIdleListeners(benchmark::State& state) {
    RaiseFileLimit();
    const int nodes = static_cast<int>(state.range(0));
    BenchBackend backend(nlohmann::json{{"keepAliveSeconds", 3600}});
    engine::Scene scene;
    firebase::database::DatabaseClient client(ConfigFor(backend), scene, nullptr);
    std::vector<std::shared_ptr<firebase::database::NodeListener>> listeners;
    int loaded = 0;
    for (int i = 0; i < nodes; ++i) {
        listeners.push_back(client.Listen("room/n" + std::to_string(i)));
        listeners.back()->OnValue.AddListener([&](const DataSnapshot&) { ++loaded; });
    }
    TickUntil(scene, [&] { return loaded == nodes; });
    for (auto _ : state) scene.Tick(1.0 / 60);
    state.counters["streams"] = static_cast<double>(client.StreamCount());
}
BENCHMARK(BM_FrameWithIdleListeners)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
