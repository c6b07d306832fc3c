#pragma once
// The identity providers' own data in providers.sqlite of the data
// directory: the provider accounts people sign in with, the one-time
// authorization codes of the sign-in page and the access tokens issued for
// them (codes and tokens kept only as SHA-256 hashes). Both providers share
// the file; every row names its provider ("facebook", "twitter").
// Every call that changes something is committed when it returns.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace backend::sql {
class SqliteFile;
}

namespace backend::providers {

struct ProviderAccount {
    std::string provider;
    std::string id;    // the provider's user id: digits
    std::string email; // lower case; empty for an account without an address
    std::string name;
    std::string gender; // as the person gave it; empty when not given
};

// What the sign-in page granted, kept until the client exchanges the code.
struct AuthorizationGrant {
    std::string provider;
    std::string accountId;
    std::string clientId;
    std::string redirectUri;
    std::string codeChallenge; // S256 of the client's verifier, base64url
    std::int64_t expiresAtMs = 0;
};

class ProviderStore {
public:
    static constexpr const char* kFileName = "providers.sqlite";

    explicit ProviderStore(const std::filesystem::path& dataDir); // throws sql::SqlError
    ~ProviderStore();

    // Nothing when the provider already has an account with that address.
    std::optional<ProviderAccount> AddAccount(const std::string& provider, const std::string& email,
                                              const std::string& name, const std::string& gender, std::int64_t nowMs);
    std::optional<ProviderAccount> FindByEmail(const std::string& provider, const std::string& email);
    std::optional<ProviderAccount> FindById(const std::string& provider, const std::string& id);
    std::vector<ProviderAccount> Accounts(const std::string& provider);

    void AddGrant(const std::string& code, const AuthorizationGrant& grant);
    // The grant of a code, which is used up by this call whatever follows.
    std::optional<AuthorizationGrant> TakeGrant(const std::string& code);

    void AddAccessToken(const std::string& token, const std::string& provider, const std::string& accountId,
                        std::int64_t nowMs);
    std::optional<ProviderAccount> AccessTokenOwner(const std::string& provider, const std::string& token);

private:
    std::unique_ptr<sql::SqliteFile> _file;
};

} // namespace backend::providers
