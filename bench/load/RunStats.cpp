#include "bench/load/RunStats.h"

#include <algorithm>
#include <cmath>

namespace load {

double Latencies::Percentile(double p) const {
    if (_ms.empty()) return 0;
    std::vector<double> sorted = _ms;
    std::sort(sorted.begin(), sorted.end());
    auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

int RunStats::ErrorCount() const {
    int count = 0;
    for (const auto& [what, n] : Errors) count += n;
    return count;
}

void RunStats::Merge(const RunStats& other) {
    for (const auto& [step, latencies] : other.Steps) Steps[step].Merge(latencies);
    ShopToCustomer.Merge(other.ShopToCustomer);
    for (const auto& [what, n] : other.Errors) Errors[what] += n;
    TimeOuts += other.TimeOuts;
    Refused503 += other.Refused503;
    NetworkRetries += other.NetworkRetries;
    StreamReconnects += other.StreamReconnects;
    MissedStates += other.MissedStates;
    Done += other.Done;
    LastStartSeconds = std::max(LastStartSeconds, other.LastStartSeconds);
    LastDoneSeconds = std::max(LastDoneSeconds, other.LastDoneSeconds);
    Orders.insert(Orders.end(), other.Orders.begin(), other.Orders.end());
}

} // namespace load
