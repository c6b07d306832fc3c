// One order written while N customers each listen to their own orders (the
// query on UserId equal to their id) and N orders are stored: the time the
// database thread spends on the write and on finding the streams it changes,
// for N = 100, 1,000 and 10,000. It should not grow with N.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <benchmark/benchmark.h>

#include "backend/database/RealtimeDatabase.h"
#include "bench_backend_support.h"

namespace {

using namespace backend::database;

struct NullSink : StreamSink {
    void Send(std::shared_ptr<const std::string>) override {}
    void Close() override {}
};

// The database thread's queue, run by the benchmark between iterations.
struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    void Post(std::function<void()> fn) {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(fn));
    }
    void Drain() {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard lock(mutex);
                if (jobs.empty()) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }
};

Json Order(int number, int customer, int state) {
    return Json{{"OrderId", "o" + std::to_string(number)}, {"UserId", "u" + std::to_string(customer)},
                {"OrderStatus", state}, {"Resi", ""}, {"CourierCost", 18000}};
}

void BM_OrderWriteAmongQueryStreams(benchmark::State& state) {
    const int customers = static_cast<int>(state.range(0));
    benchsupport::TempDir dir;
    Queue queue;
    EngineOptions options;
    options.file = dir.path() / "db.sqlite";
    options.sync = SyncMode::Normal;
    options.rulesText = R"({"rules": {".write": true, "OrderData": {".read": true, ".indexOn": ["UserId"]}}})";
    options.post = [&queue](std::function<void()> fn) { queue.Post(std::move(fn)); };
    options.nowMs = [] { return std::int64_t(1'000'000); };
    RealtimeDatabase db(std::move(options));
    Engine& engine = db.GetEngine();
    for (int i = 0; i < customers; ++i) engine.Write(WriteOp::Set({"OrderData", "o" + std::to_string(i)}, Order(i, i, 0)));
    for (int i = 0; i < customers; ++i) {
        StreamRequest request;
        request.path = {"OrderData"};
        request.query.orderBy = OrderBy::Child;
        request.query.child = {"UserId"};
        request.query.childText = "UserId";
        request.query.equalTo = Json("u" + std::to_string(i));
        db.Streams().Open(std::make_shared<NullSink>(), std::move(request));
    }
    engine.Flush();
    queue.Drain();

    int written = 0;
    for (auto _ : state) {
        const int order = written % customers;
        engine.Write(WriteOp::Set({"OrderData", "o" + std::to_string(order)}, Order(order, order, 1 + written % 3)));
        ++written;
        state.PauseTiming();
        if (written % 64 == 0) {
            engine.Flush();
            queue.Drain();
        }
        state.ResumeTiming();
    }
    engine.Flush();
    queue.Drain();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrderWriteAmongQueryStreams)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
