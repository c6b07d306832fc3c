#pragma once
// The secret that guards the admin endpoint: 32 random bytes (hex) in a file
// of the data directory readable by its owner only, made on first start.

#include <filesystem>
#include <string>
#include <string_view>

namespace backend::admin {

inline constexpr const char* kSecretFileName = "admin-secret";
// The running server's address for the verbs: {"url": "http://127.0.0.1:PORT"}.
inline constexpr const char* kServerFileName = "admin-server.json";

// Reads the secret, creating it (mode 0600) when missing. Throws
// std::runtime_error when the file cannot be made or read, or when others may
// read it.
std::string LoadOrCreateSecret(const std::filesystem::path& dataDir);
// Reads the secret; empty when there is none.
std::string ReadSecret(const std::filesystem::path& dataDir);

// Compares in time that does not depend on where the texts differ.
bool SecretsEqual(std::string_view a, std::string_view b);

} // namespace backend::admin
