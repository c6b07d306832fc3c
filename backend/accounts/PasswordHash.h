#pragma once
// Password hashing with libsodium's Argon2id (crypto_pwhash_str). The limits
// follow the common minimum advice for Argon2id (19 MiB of memory, two
// passes), which keeps one check in the tens of milliseconds; the stored text
// carries its own limits, so they can be raised later without losing users.

#include <cstddef>
#include <string>

namespace backend::accounts {

struct PasswordHashLimits {
    unsigned long long opsLimit = 2;
    std::size_t memLimitBytes = 19u * 1024u * 1024u;
};

// Hashes run side by side on a pool, each holding memLimitBytes while it
// runs: the pool gets one thread per core but never more than keeps all of
// them within kHashMemoryBudgetBytes (with the defaults, 26 threads and
// 494 MiB at most).
constexpr std::size_t kHashMemoryBudgetBytes = 512u * 1024u * 1024u;
int HashThreads(unsigned cores, const PasswordHashLimits& limits = {});

std::string HashPassword(const std::string& password, const PasswordHashLimits& limits = {});
bool PasswordMatches(const std::string& storedHash, const std::string& password);

} // namespace backend::accounts
