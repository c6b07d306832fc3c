#pragma once
// What one worker saw, merged into one for the report: latencies per step,
// errors by kind, the orders the backend acknowledged.

#include <map>
#include <string>
#include <vector>

namespace load {

class Latencies {
public:
    void Add(double ms) { _ms.push_back(ms); }
    void Merge(const Latencies& other) { _ms.insert(_ms.end(), other._ms.begin(), other._ms.end()); }
    std::size_t Count() const { return _ms.size(); }
    // The p-th percentile (0..100) by the nearest-rank rule; 0 when empty.
    double Percentile(double p) const;

private:
    std::vector<double> _ms;
};

struct AckedOrder {
    std::string OrderId;
    int State = 0; // the last state the backend acknowledged (0 created, then the shop's)
};

struct RunStats {
    std::map<std::string, Latencies> Steps; // request latency per step, first try to success
    Latencies ShopToCustomer; // the shop's change sent -> seen on the customer's order stream
    std::map<std::string, int> Errors; // "step: what went wrong" -> count
    int TimeOuts = 0;
    int Refused503 = 0;       // answered 503 and tried again later
    int NetworkRetries = 0;   // a failed connection tried again later
    int StreamReconnects = 0;
    int MissedStates = 0;     // an order state never seen by its connected customer
    int Done = 0;
    double LastStartSeconds = 0;
    double LastDoneSeconds = 0;
    std::vector<AckedOrder> Orders;

    int ErrorCount() const;
    void Merge(const RunStats& other);
};

} // namespace load
