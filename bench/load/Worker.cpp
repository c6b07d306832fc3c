#include "bench/load/Worker.h"

#include <cstdlib>
#include <thread>

#include "bench/load/Customer.h"

namespace load {
namespace {

// A request still failing this long after its first try fails its customer.
constexpr double kGiveUpSeconds = 60;
constexpr double kRetrySeconds = 1;

bool IsTimeOut(const platform::HttpResponse& response) {
    return response.Error.find("timed out") != std::string::npos ||
           response.Error.find("Timeout") != std::string::npos;
}

double RetryAfter(const platform::HttpResponse& response) {
    auto header = response.Header("retry-after");
    if (!header) return kRetrySeconds;
    double seconds = std::strtod(std::string(*header).c_str(), nullptr);
    return seconds > 0 ? seconds : kRetrySeconds;
}

} // namespace

Worker::Worker(WorkerSetup setup) : _setup(std::move(setup)) {
    for (std::size_t i = 0; i < _setup.CustomerNumbers.size(); ++i)
        _customers.push_back(std::make_unique<Customer>(*this, _setup.CustomerNumbers[i], _setup.StartSeconds[i]));
}

Worker::~Worker() {
    for (auto& customer : _customers) customer->CloseStreams();
}

double Worker::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _setup.Origin).count();
}

void Worker::After(double seconds, std::function<void()> fn) {
    _timers.push({Now() + seconds, _timerOrder++, std::move(fn)});
}

void Worker::RunDueTimers() {
    const double now = Now();
    while (!_timers.empty() && _timers.top().due <= now) {
        auto fn = _timers.top().fn;
        _timers.pop();
        fn();
    }
}

void Worker::Run(const std::atomic<bool>& stop) {
    while ((_finished < _customers.size() || _shopMovesInFlight > 0) && !stop.load()) {
        const double now = Now();
        while (_started < _customers.size() && _customers[_started]->StartSeconds <= now) {
            _stats.LastStartSeconds = std::max(_stats.LastStartSeconds, now);
            _customers[_started++]->Start();
        }
        for (std::size_t i = 0; i < _started; ++i) {
            Customer& customer = *_customers[i];
            if (!customer.Finished && now - customer.StartSeconds > _setup.CustomerDeadlineSeconds)
                Fail(customer, "did not finish in time");
        }
        _http.Pump();
        RunDueTimers();
        // The pump never blocks; a short nap keeps an idle worker off the CPU.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (auto& customer : _customers) {
        customer->CloseStreams();
        if (customer->AckedState >= 0) _stats.Orders.push_back({customer->OrderId, customer->AckedState});
    }
}

void Worker::Call(Customer& customer, const std::string& step, platform::HttpRequest request, OnOk onOk) {
    Attempt([&customer] { return !customer.Finished; }, step, std::move(request), std::move(onOk),
            [this, &customer](const std::string& what) { Fail(customer, what); }, Now());
}

void Worker::Attempt(std::function<bool()> live, std::string step, platform::HttpRequest request, OnOk onOk,
                     OnFail onFail, double firstSent) {
    if (!live()) return;
    platform::HttpRequest copy = request;
    _http.Start(std::move(copy), [this, live = std::move(live), step = std::move(step), request = std::move(request),
                                  onOk = std::move(onOk), onFail = std::move(onFail),
                                  firstSent](const platform::HttpResponse& response) mutable {
        if (!live()) return;
        if (response.IsSuccess()) {
            _stats.Steps[step].Add((Now() - firstSent) * 1000);
            onOk(response);
            return;
        }
        double wait = kRetrySeconds;
        if (response.NetworkFailed() && IsTimeOut(response)) {
            ++_stats.TimeOuts;
            return onFail(step + ": time-out");
        }
        if (response.NetworkFailed()) {
            ++_stats.NetworkRetries;
        } else if (response.Status == 503) {
            ++_stats.Refused503;
            wait = RetryAfter(response);
        } else {
            return onFail(step + ": status " + std::to_string(response.Status));
        }
        if (Now() + wait - firstSent > kGiveUpSeconds) return onFail(step + ": gave up trying again");
        After(wait, [this, live = std::move(live), step = std::move(step), request = std::move(request),
                     onOk = std::move(onOk), onFail = std::move(onFail), firstSent]() mutable {
            Attempt(std::move(live), std::move(step), std::move(request), std::move(onOk), std::move(onFail),
                    firstSent);
        });
    });
}

void Worker::Fail(Customer& customer, const std::string& what) {
    if (customer.Finished) return;
    customer.Finished = true;
    customer.CloseStreams();
    ++_stats.Errors[what];
    ++_finished;
}

void Worker::Finish(Customer& customer) {
    if (customer.Finished) return;
    customer.Finished = true;
    customer.CloseStreams();
    ++_stats.Done;
    _stats.LastDoneSeconds = std::max(_stats.LastDoneSeconds, Now());
    ++_finished;
}

void Worker::ShopMovesOn(Customer& customer, const std::string& orderId) { ShopMove(customer, orderId, 1); }

void Worker::ShopMove(Customer& customer, const std::string& orderId, int state) {
    auto request = platform::HttpRequest::Patch(_setup.Url + "/.admin/db/OrderData/" + orderId,
                                                "{\"OrderStatus\":" + std::to_string(state) + "}", "application/json")
                       .WithHeader("Authorization", "Bearer " + _setup.AdminSecret);
    customer.ShopSent(state, Now());
    ++_shopMovesInFlight;
    Attempt([] { return true; }, "shop moves an order on", std::move(request),
            [this, &customer, orderId, state](const auto&) {
                --_shopMovesInFlight;
                customer.Acknowledged(state);
                if (state < 2) ShopMove(customer, orderId, state + 1);
            },
            [this](const std::string& what) {
                --_shopMovesInFlight;
                ++_stats.Errors[what];
            },
            Now());
}

} // namespace load
