#pragma once
// What one run of the load generator does: how many customers, how fast they
// arrive, whether the backend is killed in the middle, and where things are.

#include <optional>
#include <string>

namespace load {

struct LoadOptions {
    int customers = 50;
    // New customers per second. Everyone arriving in the same instant is no
    // launch day: sign-ups come in over a few seconds.
    double arrivalsPerSecond = 200;
    // Seconds after the first start at which the backend gets kill -9 and is
    // started again on the same data directory and port.
    std::optional<double> killAtSeconds;
    int workerThreads = 4;
    // Seconds a customer may take for its whole flow before it counts as an
    // error (a run never hangs on a lost reply).
    double customerDeadlineSeconds = 120;
    std::string backendProgram; // dunmarel-backend
    std::string dataDir;        // empty: a fresh temporary folder, removed afterwards
};

// Parses --customers N, --rate N, --kill-at S, --threads N, --backend PATH,
// --data-dir DIR. Nothing, after printing why, on a bad argument.
std::optional<LoadOptions> ParseLoadOptions(int argc, char** argv, std::string defaultBackend);

} // namespace load
