#pragma once
// The push service's server key: made on first start and kept in a file of
// the data directory that only its owner may read. Only the shop holds it
// (`dunmarel-backend client-config --shop` prints it); a customer's app
// sends with its own ID token instead.

#include <filesystem>
#include <string>

namespace backend::push {

inline constexpr const char* kServerKeyFileName = "push-server-key";

// Throws std::runtime_error when the file cannot be made or read, or when
// others may read it.
std::string LoadOrCreateServerKey(const std::filesystem::path& dataDir);
// Empty when there is none yet.
std::string ReadServerKey(const std::filesystem::path& dataDir);

} // namespace backend::push
