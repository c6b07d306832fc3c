#pragma once
// The key clients of the courier-cost service send in the header "key": 32
// lowercase hexadecimal characters in a file of the data directory readable
// by its owner only, made on first use. The backend setting "courierApiKey"
// names another key instead.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace backend::courier {

inline constexpr const char* kCourierKeyFileName = "courier-api-key";

// Throws std::runtime_error when the file cannot be made or read, when it
// holds no 32-character hexadecimal key, or when others may read it.
std::string LoadOrCreateCourierKey(const std::filesystem::path& dataDir, const nlohmann::json& settings);

} // namespace backend::courier
