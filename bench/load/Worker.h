#pragma once
// One thread of the load generator: its own HTTP client, its share of the
// customers, and the shop's side for their orders. Requests that meet a
// closed door (a refused connection while the backend restarts, a 503) are
// tried again after a second, or after Retry-After; a time-out or any other
// refusal is an error of that customer, who then stops.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "bench/load/RunStats.h"
#include "platform/http/HttpClient.h"

namespace load {

class Customer;

struct WorkerSetup {
    std::string Url;
    std::string AdminSecret;
    std::vector<int> CustomerNumbers;   // which customers, in order of arrival
    std::vector<double> StartSeconds;   // when each arrives, from the run's origin
    std::string RunTag;                 // makes e-mail addresses unique per run
    double CustomerDeadlineSeconds = 120;
    std::chrono::steady_clock::time_point Origin;
};

class Worker {
public:
    explicit Worker(WorkerSetup setup);
    ~Worker();

    // Runs every customer to its end (done or failed) or until stop is set.
    void Run(const std::atomic<bool>& stop);
    const RunStats& Stats() const { return _stats; }

    // --- for the customers ---
    using OnOk = std::function<void(const platform::HttpResponse&)>;
    // Sends until it succeeds; onOk with the reply, or the customer fails.
    void Call(Customer& customer, const std::string& step, platform::HttpRequest request, OnOk onOk);
    void After(double seconds, std::function<void()> fn);
    double Now() const; // seconds since the run's origin
    platform::HttpClient& Http() { return _http; }
    const std::string& Url() const { return _setup.Url; }
    const std::string& RunTag() const { return _setup.RunTag; }
    RunStats& Stats() { return _stats; }
    void Fail(Customer& customer, const std::string& what);
    void Finish(Customer& customer);
    // The shop moves a stored order on twice, to states 1 and 2.
    void ShopMovesOn(Customer& customer, const std::string& orderId);

private:
    struct Timer {
        double due;
        std::uint64_t order;
        std::function<void()> fn;
        bool operator>(const Timer& other) const { return due != other.due ? due > other.due : order > other.order; }
    };
    using OnFail = std::function<void(const std::string& what)>;
    // live: whether the answer is still wanted (a failed customer's is not).
    void Attempt(std::function<bool()> live, std::string step, platform::HttpRequest request, OnOk onOk,
                 OnFail onFail, double firstSent);
    void ShopMove(Customer& customer, const std::string& orderId, int state);
    void RunDueTimers();

    WorkerSetup _setup;
    platform::HttpClient _http;
    RunStats _stats;
    std::vector<std::unique_ptr<Customer>> _customers;
    std::size_t _started = 0;
    std::size_t _finished = 0;
    int _shopMovesInFlight = 0; // the shop keeps moving orders on after their customers are done
    std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> _timers;
    std::uint64_t _timerOrder = 0;
};

} // namespace load
