#pragma once
// Which backend a run of dunmarel talks to: the local backend started inside
// this process (the default), a running dunmarel-backend (--backend URL), or
// the hosted project whose "Firebase" section the settings file holds.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace backend {
class Backend;
}

namespace cmd {

struct BackendChoice {
    std::unique_ptr<backend::Backend> embedded; // set for the embedded default
    nlohmann::ordered_json firebase;            // every service address and key
    nlohmann::ordered_json courier;             // the courier-cost service's ApiLink (and ApiKey when known)
    std::string description;                    // for the log
    BackendChoice();
    BackendChoice(BackendChoice&&) noexcept;
    BackendChoice& operator=(BackendChoice&&) noexcept;
    ~BackendChoice();
};

// Starts the embedded backend with its data in <dataDirectory>/backend and
// the given backend settings (the client settings' "LocalBackend" section,
// e.g. {"courierRegions": DIR}); throws std::runtime_error with a clear
// message when it cannot.
BackendChoice StartEmbeddedBackend(const std::string& dataDirectory, const nlohmann::json& backendSettings);
// The addresses of a dunmarel-backend running at url. Its courier key lies in
// that backend's data directory: the client settings name it.
BackendChoice UseRunningBackend(const std::string& url);

} // namespace cmd
