#include "backend/accounts/TokenValidity.h"

#include <mutex>

namespace backend::accounts {

void TokenValidity::Reset(std::vector<std::pair<std::string, std::int64_t>> accounts) {
    std::unique_lock lock(mutex_);
    validSince_.clear();
    for (auto& [uid, since] : accounts) validSince_[std::move(uid)] = since;
}

void TokenValidity::Added(const std::string& uid) {
    std::unique_lock lock(mutex_);
    validSince_.emplace(uid, 0);
}

void TokenValidity::Revoked(const std::string& uid, std::int64_t validSinceSeconds) {
    std::unique_lock lock(mutex_);
    validSince_[uid] = validSinceSeconds;
}

void TokenValidity::Removed(const std::string& uid) {
    std::unique_lock lock(mutex_);
    validSince_.erase(uid);
}

std::optional<std::int64_t> TokenValidity::ValidSince(const std::string& uid) const {
    std::shared_lock lock(mutex_);
    auto it = validSince_.find(uid);
    if (it == validSince_.end()) return std::nullopt;
    return it->second;
}

} // namespace backend::accounts
