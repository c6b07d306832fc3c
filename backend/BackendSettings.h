#pragma once
// The settings Backend::Start reads itself, typed once. A key that is
// missing, of the wrong type or out of range keeps its default (sizes must be
// positive; counts are brought into their range).

#include <cstddef>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "backend/database/Engine.h"
#include "backend/server/HttpServer.h"

namespace backend {

struct BackendSettings {
    std::filesystem::path rulesFile;                                         // "rulesFile"; empty: none named
    std::filesystem::path courierRegions;                                    // "courierRegions": a folder of region CSVs; empty: the built-in table
    std::size_t maxBodyBytes = server::ServerOptions{}.maxBodyBytes;         // "maxBodyBytes"
    int keepAliveSeconds = 30;                                               // "keepAliveSeconds", at least 1
    int streamThreads = server::ServerOptions{}.streamThreads;               // "streamThreads", 1 to 64
    database::SyncMode databaseSync = database::SyncMode::Full;              // "databaseSync": "full" or "normal"
    std::size_t databaseCheckpointBytes = database::EngineOptions{}.checkpointBytes; // "databaseCheckpointBytes"
};

BackendSettings ParseBackendSettings(const nlohmann::json& settings);

} // namespace backend
