#pragma once
// Password hashing with Argon2id. The limits follow the common minimum advice
// for Argon2id (19 MiB of memory, two passes), which keeps one check in the
// tens of milliseconds; the stored text carries its own limits, so they can be
// raised later without losing users. The stored text is the usual encoded
// form, "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>" (base64
// without padding, a 16-byte salt and a 32-byte hash).

#include <cstddef>
#include <string>

namespace backend::accounts {

struct PasswordHashLimits {
    unsigned long long opsLimit = 2;
    std::size_t memLimitBytes = 19u * 1024u * 1024u;
};

// Hashes run side by side on a pool. Each thread that hashes keeps its own
// work area of memLimitBytes for the next hash: taking 19 MiB from the kernel
// and giving it back on every hash made the hashing threads wait on one
// another in the kernel's memory map (page faults and unmaps of one process
// are not parallel), so a pool of any size hashed no faster than two threads.
// The pool gets one thread per core but never more than keeps all of their
// areas within kHashMemoryBudgetBytes (with the defaults, 26 threads and
// 494 MiB at most).
constexpr std::size_t kHashMemoryBudgetBytes = 512u * 1024u * 1024u;
int HashThreads(unsigned cores, const PasswordHashLimits& limits = {});

std::string HashPassword(const std::string& password, const PasswordHashLimits& limits = {});
// Also true for the other encoded Argon2 forms (argon2i) a store may hold.
bool PasswordMatches(const std::string& storedHash, const std::string& password);

} // namespace backend::accounts
