#pragma once
// Which accounts exist and since when their tokens count, for checking ID
// tokens on any thread: the database and the file store verify tokens on
// their own threads while the accounts service changes accounts on its own.
// A token of an account that is gone, or issued before the account's last
// revocation (password or e-mail change, password reset), is refused.

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace backend::accounts {

class TokenValidity {
public:
    // uid and the second from which its tokens count (0: every token).
    void Reset(std::vector<std::pair<std::string, std::int64_t>> accounts);
    void Added(const std::string& uid);
    void Revoked(const std::string& uid, std::int64_t validSinceSeconds);
    void Removed(const std::string& uid);

    // The second from which the account's tokens count; nothing when there
    // is no such account.
    std::optional<std::int64_t> ValidSince(const std::string& uid) const;

private:
    mutable std::shared_mutex _mutex;
    std::unordered_map<std::string, std::int64_t> _validSince;
};

} // namespace backend::accounts
