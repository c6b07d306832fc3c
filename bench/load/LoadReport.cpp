#include "bench/load/LoadReport.h"

#include <cstdio>
#include <string>

namespace load {
namespace {

std::string Ms(double ms) {
    char text[32];
    if (ms >= 1000) std::snprintf(text, sizeof text, "%.1f s", ms / 1000);
    else std::snprintf(text, sizeof text, "%.0f ms", ms);
    return text;
}

std::string Fixed(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

} // namespace

void PrintReport(std::ostream& out, const RunOutcome& outcome) {
    const RunStats& stats = outcome.Stats;
    const auto signUp = stats.Steps.find("sign-up");
    const bool allDone = stats.Done == outcome.Customers;
    std::string errors = std::to_string(stats.ErrorCount());
    if (stats.TimeOuts > 0) errors += " (" + std::to_string(stats.TimeOuts) + " time-outs)";

    out << "| customers | all done after | sign-up p50 / p99 | shop change -> customer p99 | errors |\n"
        << "|---|---|---|---|---|\n"
        << "| " << outcome.Customers << " | "
        << (allDone ? Fixed(stats.LastDoneSeconds, 1) + " s (" +
                          Fixed(stats.LastDoneSeconds - stats.LastStartSeconds, 1) + " s after the last start)"
                    : "- (" + std::to_string(stats.Done) + " finished)")
        << " | "
        << (signUp != stats.Steps.end()
                ? Ms(signUp->second.Percentile(50)) + " / " + Ms(signUp->second.Percentile(99))
                : std::string("-"))
        << " | " << (stats.ShopToCustomer.Count() ? Ms(stats.ShopToCustomer.Percentile(99)) : std::string("-"))
        << " | " << errors << " |\n\n";

    out << "| step | count | p50 | p99 | max |\n|---|---|---|---|---|\n";
    for (const auto& [step, latencies] : stats.Steps)
        out << "| " << step << " | " << latencies.Count() << " | " << Ms(latencies.Percentile(50)) << " | "
            << Ms(latencies.Percentile(99)) << " | " << Ms(latencies.Percentile(100)) << " |\n";
    out << "| shop change -> customer | " << stats.ShopToCustomer.Count() << " | "
        << Ms(stats.ShopToCustomer.Percentile(50)) << " | " << Ms(stats.ShopToCustomer.Percentile(99)) << " | "
        << Ms(stats.ShopToCustomer.Percentile(100)) << " |\n\n";

    out << "orders acknowledged " << stats.Orders.size() << ", stored " << outcome.OrdersStored << ", lost "
        << outcome.OrdersLost << ", stored without the customer hearing so " << outcome.StoredUnacknowledged << "\n";
    out << "503 answers " << stats.Refused503 << ", connections tried again " << stats.NetworkRetries
        << ", streams opened again " << stats.StreamReconnects << ", order states a connected listener missed "
        << stats.MissedStates << (outcome.Killed ? " (backend killed with SIGKILL and restarted)" : "") << "\n";
    out << "backend: peak memory " << outcome.BackendPeakMemoryKiB / 1024 << " MiB, CPU "
        << Fixed(outcome.BackendCpuSeconds, 1) << " s over " << Fixed(outcome.WallSeconds, 1) << " s ("
        << Fixed(outcome.WallSeconds > 0 ? outcome.BackendCpuSeconds / outcome.WallSeconds : 0, 1)
        << " cores on average)\n";
    for (const auto& [what, count] : stats.Errors) out << "error: " << what << " x" << count << "\n";
}

} // namespace load
