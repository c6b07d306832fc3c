#pragma once
// The table a run prints: the headline row, then each step's latencies and
// what went wrong.

#include <ostream>

#include "bench/load/RunStats.h"

namespace load {

struct RunOutcome {
    int Customers = 0;
    RunStats Stats;
    int OrdersStored = 0;        // found in the database at the end
    int OrdersLost = 0;          // acknowledged, then missing or in an earlier state
    int StoredUnacknowledged = 0; // stored, but its customer never heard so
    long BackendPeakMemoryKiB = 0;
    double BackendCpuSeconds = 0;
    double WallSeconds = 0;
    bool Killed = false;
};

void PrintReport(std::ostream& out, const RunOutcome& outcome);

} // namespace load
