#pragma once
// The local backend as a library: every service on one port, started on
// threads of its own. The standalone server and the client's embedded
// default both use this.
//
//   backend::Backend server({.dataDir = dir});
//   server.Start();            // returns once connections are accepted
//   server.BaseUrl();          // "http://127.0.0.1:PORT"
//   server.Stop();

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace backend {

class Clock;

namespace server {
class RouteTable;
}

struct BackendOptions {
    std::filesystem::path dataDir;          // created when missing (owner-only)
    std::uint16_t port = 0;                 // 0: any free port
    std::string listenAddress = "127.0.0.1";
    // The backend settings: the keys of BackendSettings are read at start,
    // the services read their own.
    nlohmann::json settings = nlohmann::json::object();
    // The database rules file; empty: settings "rulesFile", then the rules
    // file shipped in the source tree's config/ folder.
    std::filesystem::path rulesFile;
    // A folder with the courier service's full region tables (province.csv,
    // city.csv, subdistrict.csv); empty: settings "courierRegions", then the
    // built-in table.
    std::filesystem::path courierRegions;
    // One line per event (bad requests, start, stop); stderr when empty.
    std::function<void(const std::string&)> log;
    // Whether the demo shop is written on first start with an empty data directory.
    bool seedDemoShop = true;
    // The time of every service: tokens are issued and checked by it,
    // keep-alives paced, timestamps, generated ids and stored files dated,
    // requests counted for the limits; the system clock when null.
    std::shared_ptr<const Clock> clock;
};

// The rules file used when none is given.
std::filesystem::path DefaultRulesFile();

class Backend {
public:
    explicit Backend(BackendOptions options);
    ~Backend(); // stops
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Opens the data, binds the port, starts the threads. Throws
    // std::runtime_error with a clear message when it cannot.
    void Start();
    // Stops accepting, ends every connection and event stream, commits what
    // was acknowledged, releases the data directory. Idempotent.
    void Stop();

    std::uint16_t Port() const;
    std::string BaseUrl() const; // "http://127.0.0.1:PORT"
    // The courier-cost service's base address and the key it asks for.
    std::string CourierApiLink() const;
    std::string CourierApiKey() const;
    // Every route the server answers; null while stopped.
    const server::RouteTable* Routes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace backend
