/*
 * Turns the settings JSON into a BackendSettings by starting from the struct's defaults and
 * overwriting a field only when its key holds a usable value, so a wrong type falls back instead
 * of throwing.
 */
#include "backend/BackendSettings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

namespace backend {
namespace {

std::optional<std::int64_t> Integer(const nlohmann::json& settings, const char* name) {
    auto it = settings.find(name);
    // A number written with a fraction, such as 30.0, is not an integer here and counts as
    // missing.
    if (it == settings.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

std::optional<std::string> Text(const nlohmann::json& settings, const char* name) {
    auto it = settings.find(name);
    if (it == settings.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

void ReadSize(const nlohmann::json& settings, const char* name, std::size_t& size) {
    if (auto value = Integer(settings, name); value && *value > 0) size = static_cast<std::size_t>(*value);
}

void ReadCount(const nlohmann::json& settings, const char* name, int low, int high, int& count) {
    // Clamped in 64 bits before the cast, so narrowing to int cannot overflow: for streamThreads
    // 500 becomes 64 and 0 becomes 1.
    if (auto value = Integer(settings, name)) count = static_cast<int>(std::clamp<std::int64_t>(*value, low, high));
}

} // namespace

BackendSettings ParseBackendSettings(const nlohmann::json& settings) {
    BackendSettings parsed;
    if (!settings.is_object()) return parsed;
    if (auto rules = Text(settings, "rulesFile")) parsed.rulesFile = *rules;
    if (auto regions = Text(settings, "courierRegions")) parsed.courierRegions = *regions;
    ReadSize(settings, "maxBodyBytes", parsed.maxBodyBytes);
    ReadSize(settings, "databaseCheckpointBytes", parsed.databaseCheckpointBytes);
    ReadCount(settings, "keepAliveSeconds", 1, INT_MAX, parsed.keepAliveSeconds);
    ReadCount(settings, "streamThreads", 1, 64, parsed.streamThreads);
    // Any other text, a misspelling included, leaves the default Full.
    if (auto sync = Text(settings, "databaseSync"); sync && *sync == "normal") parsed.databaseSync = database::SyncMode::Normal;
    return parsed;
}

} // namespace backend
