// Utility::Encrypt: RC4 throughput on a large buffer, and the cost of one
// small local file (the saved sign-in), where the key schedule dominates.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/Utilities/Utility.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return data;
}

void BM_Encrypt(benchmark::State& state) {
    const std::vector<std::uint8_t> key = Pattern(32);
    const std::vector<std::uint8_t> data = Pattern(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto out = Utility::Encrypt(key, data);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_Encrypt)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encrypt)->Arg(256)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
