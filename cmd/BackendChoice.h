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
    std::string description;                    // for the log
    BackendChoice();
    BackendChoice(BackendChoice&&) noexcept;
    BackendChoice& operator=(BackendChoice&&) noexcept;
    ~BackendChoice();
};

// Starts the embedded backend with its data in <dataDirectory>/backend; throws
// std::runtime_error with a clear message when it cannot.
BackendChoice StartEmbeddedBackend(const std::string& dataDirectory);
// The addresses of a dunmarel-backend running at url.
BackendChoice UseRunningBackend(const std::string& url);

} // namespace cmd
