#pragma once
// Who may open a console session: the holder of the data directory's admin
// secret or of the console password. Both are compared in constant time
// (the secret directly, the password through its Argon2id hash). An address
// that gives a wrong secret kMaxFailures times is locked out: it is refused,
// the right secret too, until the lock wears off (one more try every
// kLockMs / kMaxFailures). Safe to share between threads.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "backend/common/RateLimiter.h"

namespace backend::console {

enum class SignInVerdict { Accepted, Refused, LockedOut };

class SignInGate {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr std::int64_t kLockMs = 15 * 60 * 1000;

    SignInGate(std::string adminSecret, std::filesystem::path dataDir, RateLimiter::Clock nowMs);

    SignInVerdict Check(const std::string& address, const std::string& presented);
    // Seconds until the address may try again (0 when it may now).
    int RetryAfterSeconds() const { return static_cast<int>(kLockMs / kMaxFailures / 1000); }

private:
    bool Matches(const std::string& presented) const;

    std::string _adminSecret;
    std::filesystem::path _dataDir;
    RateLimiter _failures;
};

} // namespace backend::console
