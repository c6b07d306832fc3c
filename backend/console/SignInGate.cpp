#include "backend/console/SignInGate.h"

#include "backend/accounts/PasswordHash.h"
#include "backend/admin/AdminSecret.h"
#include "backend/console/ConsolePassword.h"

namespace backend::console {

SignInGate::SignInGate(std::string adminSecret, std::filesystem::path dataDir, RateLimiter::Clock nowMs)
    : _adminSecret(std::move(adminSecret)),
      _dataDir(std::move(dataDir)),
      _failures(RateLimit{.burst = kMaxFailures, .refillMs = kLockMs}, std::move(nowMs)) {}

bool SignInGate::Matches(const std::string& presented) const {
    if (presented.empty() || presented.size() > kMaxPasswordLength) return false;
    if (!_adminSecret.empty() && admin::SecretsEqual(presented, _adminSecret)) return true;
    const std::string hash = ConsolePasswordHash(_dataDir);
    return !hash.empty() && accounts::PasswordMatches(hash, presented);
}

SignInVerdict SignInGate::Check(const std::string& address, const std::string& presented) {
    if (!_failures.Allows(address)) return SignInVerdict::LockedOut;
    if (Matches(presented)) {
        _failures.Forget(address);
        return SignInVerdict::Accepted;
    }
    _failures.Take(address);
    return SignInVerdict::Refused;
}

} // namespace backend::console
