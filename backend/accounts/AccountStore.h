#pragma once
// The accounts' persistent state in its own SQLite file (accounts.sqlite in
// the data directory): users, refresh tokens and one-time codes (both kept
// only as SHA-256 hashes), and the outbox of mails the backend "sent".
// Every call that changes something is committed when it returns. Safe to
// call from several threads; new accounts that arrive together share one
// commit.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/common/GroupCommit.h"

namespace backend::sql {
class SqliteFile;
}

namespace backend::accounts {

struct UserRecord {
    std::string uid;
    std::string email;        // lower case
    std::string passwordHash; // Argon2id text; never leaves the store
    bool emailVerified = false;
    std::string displayName;
    std::string photoUrl;
    std::int64_t createdAtMs = 0;
    std::int64_t lastLoginAtMs = 0;
    std::int64_t passwordUpdatedAtMs = 0;
};

// What the shop may see of a user: everything but the password hash.
struct UserSummary {
    std::string uid;
    std::string email;
    bool emailVerified = false;
    std::string displayName;
    std::int64_t createdAtMs = 0;
    std::int64_t lastLoginAtMs = 0;
};

struct OutboxMail {
    std::int64_t id = 0;
    std::string to;
    std::string requestType; // "PASSWORD_RESET", "VERIFY_EMAIL"
    std::string subject;
    std::string body;
    std::string link;
    std::int64_t createdAtMs = 0;
};

struct OneTimeCode {
    std::string uid;
    std::string requestType;
    std::string email;
    std::int64_t expiresAtMs = 0;
};

class AccountStore {
public:
    static constexpr const char* kFileName = "accounts.sqlite";

    explicit AccountStore(const std::filesystem::path& dataDir); // throws sql::SqlError
    ~AccountStore();

    std::optional<UserRecord> FindByEmail(const std::string& email);
    std::optional<UserRecord> FindByUid(const std::string& uid);
    bool Insert(const UserRecord& user); // false when the e-mail is taken
    // A new account with its first refresh token, committed together with the
    // other new accounts waiting at the same time; false when the e-mail is taken.
    bool InsertWithRefreshToken(const UserRecord& user, const std::string& refreshToken, std::int64_t nowMs);
    // Only the time of the last sign-in, so it never undoes a change made meanwhile.
    void TouchLastLogin(const std::string& uid, std::int64_t nowMs);
    bool Update(const UserRecord& user); // false when the new e-mail is taken by another user
    // Also its codes; its refresh tokens are revoked (kRevokedByDeletion).
    void Delete(const std::string& uid);

    void AddRefreshToken(const std::string& token, const std::string& uid, std::int64_t nowMs);
    std::optional<std::string> RefreshTokenOwner(const std::string& token);

    // Why a refresh token no longer works: kRevokedByChange or
    // kRevokedByDeletion; nothing for a token that was never revoked.
    static constexpr const char* kRevokedByChange = "changed";
    static constexpr const char* kRevokedByDeletion = "deleted";
    std::optional<std::string> RefreshTokenRevocation(const std::string& token);
    // Revokes every refresh token of the account and refuses its ID tokens
    // issued before validSinceSeconds.
    void RevokeTokens(const std::string& uid, std::int64_t validSinceSeconds);
    // Every account with the second from which its ID tokens count (0 when
    // they were never revoked).
    std::vector<std::pair<std::string, std::int64_t>> TokenValidities();

    // Stores the code and its mail together.
    void AddCodeWithMail(const std::string& code, const OneTimeCode& details, const OutboxMail& mail);
    std::optional<OneTimeCode> FindCode(const std::string& code);
    void DeleteCode(const std::string& code);

    // Accounts signed in with an identity provider: each provider user id
    // ("facebook.com", its id) belongs to at most one account.
    std::optional<std::string> FederatedOwner(const std::string& providerId, const std::string& federatedId);
    // A new account and its provider user id together; false when the e-mail is taken.
    bool InsertFederated(const UserRecord& user, const std::string& providerId, const std::string& federatedId);
    // False when the provider user id belongs to another account (true when already this one's).
    bool Link(const std::string& uid, const std::string& providerId, const std::string& federatedId);
    // Removes the account's link to a provider (nothing when it has none).
    void Unlink(const std::string& uid, const std::string& providerId);
    // (provider id, provider user id) of every provider linked to the account.
    std::vector<std::pair<std::string, std::string>> FederatedIds(const std::string& uid);

    std::vector<UserSummary> Users();
    std::vector<OutboxMail> Outbox();

private:
    struct NewAccount {
        const UserRecord* user;
        std::string tokenHash;
        std::int64_t nowMs;
        bool inserted = false;
    };

    std::mutex _mutex; // the file's calls, one at a time
    std::unique_ptr<sql::SqliteFile> _file;
    GroupCommit<NewAccount> _newAccounts;
};

// For the shop's verbs `users` and `mail`: read the data directory directly
// (also safe while a server runs on it).
std::vector<UserSummary> ListUsers(const std::filesystem::path& dataDir);
std::vector<OutboxMail> ReadOutbox(const std::filesystem::path& dataDir);
nlohmann::ordered_json ToJson(const UserSummary& user);
nlohmann::ordered_json ToJson(const OutboxMail& mail);

} // namespace backend::accounts
