#include "backend/accounts/PasswordHash.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace backend::accounts {

int HashThreads(unsigned cores, const PasswordHashLimits& limits) {
    const std::size_t byMemory = kHashMemoryBudgetBytes / std::max<std::size_t>(limits.memLimitBytes, 1);
    return static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(cores, byMemory)));
}

std::string HashPassword(const std::string& password, const PasswordHashLimits& limits) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    char out[crypto_pwhash_argon2id_STRBYTES];
    if (crypto_pwhash_argon2id_str(out, password.data(), password.size(), limits.opsLimit, limits.memLimitBytes) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool PasswordMatches(const std::string& storedHash, const std::string& password) {
    if (storedHash.empty() || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

} // namespace backend::accounts
