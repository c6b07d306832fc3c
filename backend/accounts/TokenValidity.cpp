/*
 * Keeps a map from account id to the second from which its tokens count. Changes take the mutex
 * exclusively and lookups share it, so several threads can check tokens at once.
 */
#include "backend/accounts/TokenValidity.h"

#include <mutex>

namespace backend::accounts {

void TokenValidity::Reset(std::vector<std::pair<std::string, std::int64_t>> accounts) {
    std::unique_lock lock(_mutex);
    _validSince.clear();
    for (auto& [uid, since] : accounts) _validSince[std::move(uid)] = since;
}

void TokenValidity::Added(const std::string& uid) {
    std::unique_lock lock(_mutex);
    // emplace leaves an existing entry alone, so adding a known uid does not undo its revocation
    // time.
    _validSince.emplace(uid, 0);
}

void TokenValidity::Revoked(const std::string& uid, std::int64_t validSinceSeconds) {
    std::unique_lock lock(_mutex);
    _validSince[uid] = validSinceSeconds;
}

void TokenValidity::Removed(const std::string& uid) {
    std::unique_lock lock(_mutex);
    _validSince.erase(uid);
}

std::optional<std::int64_t> TokenValidity::ValidSince(const std::string& uid) const {
    std::shared_lock lock(_mutex);
    auto it = _validSince.find(uid);
    if (it == _validSince.end()) return std::nullopt;
    return it->second;
}

} // namespace backend::accounts
