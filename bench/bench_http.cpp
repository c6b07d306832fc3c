// HTTP on the frame loop: one pump with N open event streams and nothing
// arriving (the per-frame cost the backend listeners add), a loopback GET
// round trip through the pump, a catalogue-sized body fetched whole or in
// chunks, and event-stream parsing throughput.
// BM_CurlMultiPerformIdleStreams is the yardstick the pump is built against:
// the same idle streams driven by curl_multi_perform, which checks every
// transfer's socket on every call.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Scene.h"
#include "platform/http/EventStreamParser.h"
#include "platform/http/HttpClient.h"
#include "tests/platform/LoopbackServer.h"

using platform::HttpRequest;

namespace {

// Pumps until every stream has its head (the streams are then idle).
void OpenIdleStreams(platform::HttpClient& http, const loopback::Server& server, int count,
                     std::vector<platform::HttpStream>& streams) {
    int opened = 0;
    for (int i = 0; i < count; ++i)
        streams.push_back(http.OpenStream(HttpRequest::Get(server.Url("/node" + std::to_string(i) + ".json")),
                                          {[&opened](const platform::HttpResponse&) { ++opened; }, nullptr, nullptr}));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (opened < count) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("streams did not open");
        http.Pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void BM_PumpIdleStreams(benchmark::State& state) {
    loopback::Server server([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(loopback::EventStreamHead() + "event: put\ndata: {\"path\":\"/\",\"data\":null}\n\n");
        c.WaitForClientClose();
    });
    engine::Scene scene;
    platform::HttpClient http;
    std::vector<platform::HttpStream> streams;
    OpenIdleStreams(http, server, static_cast<int>(state.range(0)), streams);
    for (auto _ : state) http.Pump();
    state.counters["streams"] = static_cast<double>(http.ActiveCount());
    streams.clear();
}
BENCHMARK(BM_PumpIdleStreams)->Arg(0)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

void BM_CurlMultiPerformIdleStreams(benchmark::State& state) {
    loopback::Server server([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(loopback::EventStreamHead() + "event: put\ndata: {\"path\":\"/\",\"data\":null}\n\n");
        c.WaitForClientClose();
    });
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> handles;
    std::string url = server.Url("/node.json");
    for (int i = 0; i < state.range(0); ++i) {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
        curl_multi_add_handle(multi, easy);
        handles.push_back(easy);
    }
    // Let every stream connect and read its first event.
    int running = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        curl_multi_perform(multi, &running);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto _ : state) curl_multi_perform(multi, &running);
    state.counters["streams"] = running;
    for (CURL* easy : handles) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
    curl_multi_cleanup(multi);
}
BENCHMARK(BM_CurlMultiPerformIdleStreams)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_GetRoundTrip(benchmark::State& state) {
    loopback::Server server([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(loopback::Reply(200, "{\"ok\":true}", "application/json"));
    });
    engine::Scene scene;
    platform::HttpClient http;
    for (auto _ : state) {
        auto task = http.Send(HttpRequest::Get(server.Url("/ping")));
        while (!task.IsCompleted()) {
            http.Pump();
            std::this_thread::yield(); // the server thread needs the processor too
        }
        if (!task.IsCompletedSuccessfully()) state.SkipWithError("request failed");
        scene.Tick(0); // runs the continuations the task queued
    }
}
BENCHMARK(BM_GetRoundTrip)->Unit(benchmark::kMicrosecond);

// A 5 MB reply (the size of the catalogue node), fetched whole (Send) or in
// chunks (StartChunked), pumped as fast as possible or once every 16 ms as a
// frame loop does. "pumps" is the number of pumps one fetch took.
void BM_FetchLargeBody(benchmark::State& state) {
    const bool chunked = state.range(0) != 0, paced = state.range(1) != 0;
    std::string body;
    for (int i = 0; body.size() < (5u << 20); ++i)
        body += "\"A" + std::to_string(i) + "\":{\"Name\":\"Shirt\",\"Price\":150000,\"Stock\":12},";
    const std::string reply = loopback::Reply(200, body, "application/json");
    loopback::Server server([&reply](const loopback::ReceivedRequest&, loopback::Connection& c) { c.Write(reply); });
    engine::Scene scene;
    platform::HttpClient http;
    std::int64_t pumps = 0;
    auto pumpUntil = [&](const std::function<bool()>& done) {
        while (!done()) {
            http.Pump();
            ++pumps;
            if (paced) std::this_thread::sleep_for(std::chrono::milliseconds(16));
            else std::this_thread::yield(); // the server thread needs the processor too
        }
    };
    for (auto _ : state) {
        std::size_t received = 0;
        if (chunked) {
            bool ended = false, failed = false;
            auto request = http.StartChunked(HttpRequest::Get(server.Url("/ShopItemData.json")),
                                             {nullptr, [&](std::string_view chunk) { received += chunk.size(); },
                                              [&](const platform::HttpResponse& end) {
                                                  ended = true;
                                                  failed = !end.Error.empty();
                                              }});
            pumpUntil([&] { return ended; });
            if (failed) state.SkipWithError("request failed");
        } else {
            auto task = http.Send(HttpRequest::Get(server.Url("/ShopItemData.json")));
            pumpUntil([&] { return task.IsCompleted(); });
            if (!task.IsCompletedSuccessfully()) state.SkipWithError("request failed");
            else received = task.Result().Body.size();
            scene.Tick(0);
        }
        if (received != body.size()) state.SkipWithError("short body");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["pumps"] = benchmark::Counter(static_cast<double>(pumps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FetchLargeBody)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"chunked", "paced"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ParseEventStream(benchmark::State& state) {
    std::string frames;
    while (frames.size() < (1u << 20))
        frames += "event: put\ndata: {\"path\":\"/ShopItemData/A1\",\"data\":{\"Name\":\"Shirt\",\"Price\":150000}}\n\n";
    for (auto _ : state) {
        platform::EventStreamParser parser;
        std::size_t events = 0;
        for (std::size_t at = 0; at < frames.size(); at += 1400) // about one packet per chunk
            events += parser.Feed(std::string_view(frames).substr(at, 1400)).size();
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
}
BENCHMARK(BM_ParseEventStream)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
