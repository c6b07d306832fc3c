// The load generator: customers over the wire against a backend started as
// its own program, the shop moving every order on, an optional kill -9 in
// the middle, and at the end a check that every acknowledged order is stored.
// Exits 1 when any customer met an error or an acknowledged order was lost.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "bench/load/BackendProcess.h"
#include "bench/load/LoadOptions.h"
#include "bench/load/LoadReport.h"
#include "bench/load/Worker.h"

#ifndef DUNMAREL_BACKEND_PROGRAM
#define DUNMAREL_BACKEND_PROGRAM "dunmarel-backend"
#endif

namespace {

// The stored orders, read with the admin secret; nothing when the read fails.
std::optional<nlohmann::json> ReadOrders(const load::BackendProcess& backend) {
    platform::HttpClient http;
    std::optional<platform::HttpResponse> reply;
    http.Start(platform::HttpRequest::Get(backend.Url() + "/.admin/db/OrderData")
                   .WithHeader("Authorization", "Bearer " + backend.AdminSecret())
                   .WithTimeout(120),
               [&reply](const platform::HttpResponse& response) { reply = response; });
    while (!reply) {
        http.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!reply->IsSuccess()) return std::nullopt;
    auto orders = nlohmann::json::parse(reply->Body, nullptr, false);
    if (orders.is_null()) return nlohmann::json::object();
    if (!orders.is_object()) return std::nullopt;
    return orders;
}

void CheckOrders(const nlohmann::json& stored, load::RunOutcome& outcome) {
    std::map<std::string, int> acked;
    for (const auto& order : outcome.Stats.Orders) acked[order.OrderId] = order.State;
    outcome.OrdersStored = static_cast<int>(stored.size());
    for (const auto& [id, state] : acked) {
        auto it = stored.find(id);
        if (it == stored.end() || !(*it)["OrderStatus"].is_number_integer() || (*it)["OrderStatus"].get<int>() < state)
            ++outcome.OrdersLost;
    }
    for (const auto& [id, order] : stored.items())
        if (!acked.count(id)) ++outcome.StoredUnacknowledged;
}

} // namespace

int main(int argc, char** argv) {
    auto options = load::ParseLoadOptions(argc, argv, DUNMAREL_BACKEND_PROGRAM);
    if (!options) return 2;
    signal(SIGPIPE, SIG_IGN);

    std::filesystem::path folder = options->dataDir;
    const bool temporary = folder.empty();
    if (temporary) {
        folder = std::filesystem::temp_directory_path() / ("dunmarel-load-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
    }
    load::BackendProcess backend(options->backendProgram, folder / "data");
    load::RunOutcome outcome;
    outcome.Customers = options->customers;
    try {
        backend.Start();
    } catch (const std::exception& e) {
        std::cerr << "dunmarel-load: " << e.what() << "\n";
        return 2;
    }

    const auto origin = std::chrono::steady_clock::now();
    const std::string tag = std::to_string(getpid());
    std::vector<load::WorkerSetup> setups(static_cast<std::size_t>(options->workerThreads));
    for (auto& setup : setups) {
        setup.Url = backend.Url();
        setup.AdminSecret = backend.AdminSecret();
        setup.RunTag = tag;
        setup.Origin = origin;
        setup.CustomerDeadlineSeconds = options->customerDeadlineSeconds;
    }
    for (int i = 0; i < options->customers; ++i) {
        auto& setup = setups[static_cast<std::size_t>(i) % setups.size()];
        setup.CustomerNumbers.push_back(i);
        setup.StartSeconds.push_back(i / options->arrivalsPerSecond);
    }

    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<load::Worker>> workers;
    for (auto& setup : setups) workers.push_back(std::make_unique<load::Worker>(std::move(setup)));
    std::vector<std::thread> threads;
    std::atomic<int> running{static_cast<int>(workers.size())};
    for (auto& worker : workers)
        threads.emplace_back([&worker, &stop, &running] {
            worker->Run(stop);
            --running;
        });

    if (options->killAtSeconds) {
        const auto killAt = origin + std::chrono::duration<double>(*options->killAtSeconds);
        while (running.load() > 0 && std::chrono::steady_clock::now() < killAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (running.load() > 0) {
            backend.Kill();
            outcome.Killed = true;
            try {
                backend.Start();
            } catch (const std::exception& e) {
                std::cerr << "dunmarel-load: after the kill: " << e.what() << "\n";
                stop = true;
            }
        }
    }
    for (auto& thread : threads) thread.join();
    outcome.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
    for (auto& worker : workers) outcome.Stats.Merge(worker->Stats());
    workers.clear();

    outcome.BackendPeakMemoryKiB = backend.PeakMemoryKiB();
    outcome.BackendCpuSeconds = backend.CpuSeconds();
    auto stored = ReadOrders(backend);
    if (!stored) {
        std::cerr << "dunmarel-load: cannot read the stored orders back\n";
        outcome.OrdersLost = static_cast<int>(outcome.Stats.Orders.size());
    } else {
        CheckOrders(*stored, outcome);
    }
    backend.Stop();
    load::PrintReport(std::cout, outcome);
    if (temporary) std::filesystem::remove_all(folder);
    return outcome.Stats.ErrorCount() == 0 && outcome.OrdersLost == 0 ? 0 : 1;
}
