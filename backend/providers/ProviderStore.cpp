#include "backend/providers/ProviderStore.h"

#include <sodium.h>

#include "backend/common/Encoding.h"
#include "backend/common/SqliteFile.h"

namespace backend::providers {
namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
    provider TEXT NOT NULL,
    id TEXT NOT NULL,
    email TEXT NOT NULL DEFAULT '',
    name TEXT NOT NULL DEFAULT '',
    gender TEXT NOT NULL DEFAULT '',
    created_ms INTEGER NOT NULL,
    PRIMARY KEY(provider, id));
CREATE UNIQUE INDEX IF NOT EXISTS accounts_by_email ON accounts(provider, email) WHERE email <> '';
CREATE TABLE IF NOT EXISTS grants(
    code_hash TEXT PRIMARY KEY,
    provider TEXT NOT NULL,
    account_id TEXT NOT NULL,
    client_id TEXT NOT NULL,
    redirect_uri TEXT NOT NULL,
    code_challenge TEXT NOT NULL,
    expires_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS access_tokens(
    token_hash TEXT PRIMARY KEY,
    provider TEXT NOT NULL,
    account_id TEXT NOT NULL,
    created_ms INTEGER NOT NULL);
)sql";

constexpr const char* kAccountColumns = "provider, id, email, name, gender";

std::string HashOf(const std::string& secret) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    return encoding::ToHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

ProviderAccount ReadAccount(const sql::Statement& row) {
    return {row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4)};
}

std::string Lowercase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Fifteen digits, not starting with 0, as the providers' numeric ids look.
std::string NewAccountId() {
    const std::string bytes = encoding::RandomBytes(15);
    std::string id;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned value = static_cast<unsigned char>(bytes[i]);
        id.push_back(static_cast<char>('0' + (i == 0 ? 1 + value % 9 : value % 10)));
    }
    return id;
}

} // namespace

ProviderStore::ProviderStore(const std::filesystem::path& dataDir)
    : _file(std::make_unique<sql::SqliteFile>(dataDir / kFileName)) {
    _file->Execute(kSchema);
}

ProviderStore::~ProviderStore() = default;

std::optional<ProviderAccount> ProviderStore::AddAccount(const std::string& provider, const std::string& email,
                                                         const std::string& name, const std::string& gender,
                                                         std::int64_t nowMs) {
    ProviderAccount account{provider, "", Lowercase(email), name, gender};
    sql::SqliteFile::Transaction transaction(*_file);
    if (!account.email.empty()) {
        auto taken = _file->Prepare("SELECT 1 FROM accounts WHERE provider = ? AND email = ?");
        taken.Bind(1, provider).Bind(2, account.email);
        if (taken.Step()) return std::nullopt;
    }
    for (;;) {
        account.id = NewAccountId();
        auto used = _file->Prepare("SELECT 1 FROM accounts WHERE provider = ? AND id = ?");
        used.Bind(1, provider).Bind(2, account.id);
        if (!used.Step()) break;
    }
    _file->Prepare(std::string("INSERT INTO accounts(") + kAccountColumns + ", created_ms) VALUES(?, ?, ?, ?, ?, ?)")
        .Bind(1, account.provider)
        .Bind(2, account.id)
        .Bind(3, account.email)
        .Bind(4, account.name)
        .Bind(5, account.gender)
        .Bind(6, nowMs)
        .Run();
    transaction.Commit();
    return account;
}

std::optional<ProviderAccount> ProviderStore::FindByEmail(const std::string& provider, const std::string& email) {
    if (email.empty()) return std::nullopt;
    auto query = _file->Prepare(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE provider = ? AND email = ?");
    query.Bind(1, provider).Bind(2, Lowercase(email));
    if (!query.Step()) return std::nullopt;
    return ReadAccount(query);
}

std::optional<ProviderAccount> ProviderStore::FindById(const std::string& provider, const std::string& id) {
    auto query = _file->Prepare(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE provider = ? AND id = ?");
    query.Bind(1, provider).Bind(2, id);
    if (!query.Step()) return std::nullopt;
    return ReadAccount(query);
}

std::vector<ProviderAccount> ProviderStore::Accounts(const std::string& provider) {
    auto query = _file->Prepare(std::string("SELECT ") + kAccountColumns +
                                " FROM accounts WHERE provider = ? ORDER BY created_ms, id");
    query.Bind(1, provider);
    std::vector<ProviderAccount> accounts;
    while (query.Step()) accounts.push_back(ReadAccount(query));
    return accounts;
}

void ProviderStore::AddGrant(const std::string& code, const AuthorizationGrant& grant) {
    _file->Prepare("INSERT INTO grants(code_hash, provider, account_id, client_id, redirect_uri, code_challenge, "
                   "expires_ms) VALUES(?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, HashOf(code))
        .Bind(2, grant.provider)
        .Bind(3, grant.accountId)
        .Bind(4, grant.clientId)
        .Bind(5, grant.redirectUri)
        .Bind(6, grant.codeChallenge)
        .Bind(7, grant.expiresAtMs)
        .Run();
}

std::optional<AuthorizationGrant> ProviderStore::TakeGrant(const std::string& code) {
    sql::SqliteFile::Transaction transaction(*_file);
    const std::string hash = HashOf(code);
    auto query = _file->Prepare("SELECT provider, account_id, client_id, redirect_uri, code_challenge, expires_ms "
                                "FROM grants WHERE code_hash = ?");
    query.Bind(1, hash);
    if (!query.Step()) return std::nullopt;
    AuthorizationGrant grant{query.Text(0), query.Text(1), query.Text(2), query.Text(3), query.Text(4), query.Int(5)};
    _file->Prepare("DELETE FROM grants WHERE code_hash = ?").Bind(1, hash).Run();
    transaction.Commit();
    return grant;
}

void ProviderStore::AddAccessToken(const std::string& token, const std::string& provider, const std::string& accountId,
                                   std::int64_t nowMs) {
    _file->Prepare("INSERT INTO access_tokens(token_hash, provider, account_id, created_ms) VALUES(?, ?, ?, ?)")
        .Bind(1, HashOf(token))
        .Bind(2, provider)
        .Bind(3, accountId)
        .Bind(4, nowMs)
        .Run();
}

std::optional<ProviderAccount> ProviderStore::AccessTokenOwner(const std::string& provider, const std::string& token) {
    auto query = _file->Prepare("SELECT account_id FROM access_tokens WHERE token_hash = ? AND provider = ?");
    query.Bind(1, HashOf(token)).Bind(2, provider);
    if (!query.Step()) return std::nullopt;
    return FindById(provider, query.Text(0));
}

} // namespace backend::providers
