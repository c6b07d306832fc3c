#pragma once
// The console password: an Argon2id hash in an owner-only file of the data
// directory, set with `dunmarel-backend console-password`. Read at each
// sign-in, so a new password counts at once, without a restart.

#include <filesystem>
#include <string>

namespace backend::console {

inline constexpr const char* kPasswordFileName = "console-password";
inline constexpr std::size_t kMinPasswordLength = 10;
inline constexpr std::size_t kMaxPasswordLength = 256;

// Why a password is refused; empty when it will do.
std::string PasswordProblem(const std::string& password);

// Writes the hash of password (mode 0600, replacing an earlier one at once).
// Throws std::runtime_error when the file cannot be written or the password
// is refused (PasswordProblem).
void SetConsolePassword(const std::filesystem::path& dataDir, const std::string& password);

// The stored hash; empty when no password is set.
std::string ConsolePasswordHash(const std::filesystem::path& dataDir);

} // namespace backend::console
