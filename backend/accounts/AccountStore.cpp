/*
 * Keeps accounts, their refresh tokens, one-time codes, linked provider identities and outgoing
 * mail in one SQLite file. Store calls hold _mutex while they use the file, so work from different
 * threads does not interleave. Changes that must stand or fall together share a transaction,
 * committed as the last step. Refresh tokens and codes are stored and looked up by hash only. A
 * refresh token starts in refresh_tokens and moves to revoked_refresh_tokens when its account is
 * deleted or its tokens are revoked, which lets a later lookup give the reason.
 */
#include "backend/accounts/AccountStore.h"

#include <sodium.h>

#include "backend/common/Encoding.h"
#include "backend/common/SqliteFile.h"

namespace backend::accounts {
namespace {

// Runs on every open, so each statement must be harmless when its table exists; a column added
// here would not reach a table already created. The CASCADE clauses remove an account's dependent
// rows, which SQLite does only on connections with foreign key enforcement on.
// revoked_refresh_tokens has no uid on purpose: its rows have to outlive the account.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users(
    uid TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    email_verified INTEGER NOT NULL DEFAULT 0,
    display_name TEXT NOT NULL DEFAULT '',
    photo_url TEXT NOT NULL DEFAULT '',
    created_ms INTEGER NOT NULL,
    last_login_ms INTEGER NOT NULL,
    password_updated_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS refresh_tokens(
    token_hash TEXT PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    created_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS one_time_codes(
    code_hash TEXT PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    request_type TEXT NOT NULL,
    email TEXT NOT NULL,
    expires_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS token_validity(
    uid TEXT PRIMARY KEY REFERENCES users(uid) ON DELETE CASCADE,
    valid_since_s INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS revoked_refresh_tokens(
    token_hash TEXT PRIMARY KEY,
    reason TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS federated_ids(
    provider_id TEXT NOT NULL,
    federated_id TEXT NOT NULL,
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    PRIMARY KEY(provider_id, federated_id));
CREATE TABLE IF NOT EXISTS outbox(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    recipient TEXT NOT NULL,
    request_type TEXT NOT NULL,
    subject TEXT NOT NULL,
    body TEXT NOT NULL,
    link TEXT NOT NULL,
    created_ms INTEGER NOT NULL);
)sql";

// The order is a contract: ReadUser reads these columns by position, and the account inserts bind
// nine values in the same order. A new column has to be added in all those places.
constexpr const char* kUserColumns =
    "uid, email, password_hash, email_verified, display_name, photo_url, created_ms, last_login_ms, "
    "password_updated_ms";

// Tokens and codes are long random texts, so a plain hash is enough to keep
// them useless to whoever reads the file.
std::string HashOf(const std::string& secret) {
    // Unsalted, so the same secret gives the same 64 hex characters each time and can be found
    // through the primary key.
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    return encoding::ToHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Expects a row selected with kUserColumns, on which Step has just returned true. Column indexes
// count from 0, while Bind counts from 1.
UserRecord ReadUser(const sql::Statement& row) {
    UserRecord user;
    user.uid = row.Text(0);
    user.email = row.Text(1);
    user.passwordHash = row.Text(2);
    user.emailVerified = row.Int(3) != 0;
    user.displayName = row.Text(4);
    user.photoUrl = row.Text(5);
    user.createdAtMs = row.Int(6);
    user.lastLoginAtMs = row.Int(7);
    user.passwordUpdatedAtMs = row.Int(8);
    return user;
}

} // namespace

AccountStore::AccountStore(const std::filesystem::path& dataDir)
    : _file(std::make_unique<sql::SqliteFile>(dataDir / kFileName)) {
    _file->Execute(kSchema);
}

AccountStore::~AccountStore() = default;

std::optional<UserRecord> AccountStore::FindByEmail(const std::string& email) {
    std::lock_guard lock(_mutex);
    auto query = _file->Prepare(std::string("SELECT ") + kUserColumns + " FROM users WHERE email = ?");
    query.Bind(1, email);
    if (!query.Step()) return std::nullopt;
    return ReadUser(query);
}

std::optional<UserRecord> AccountStore::FindByUid(const std::string& uid) {
    std::lock_guard lock(_mutex);
    auto query = _file->Prepare(std::string("SELECT ") + kUserColumns + " FROM users WHERE uid = ?");
    query.Bind(1, uid);
    if (!query.Step()) return std::nullopt;
    return ReadUser(query);
}

// Gives false when the email is taken. A uid that already exists is not checked for and fails on
// the primary key instead.
bool AccountStore::Insert(const UserRecord& user) {
    std::lock_guard lock(_mutex);
    sql::SqliteFile::Transaction transaction(*_file);
    auto taken = _file->Prepare("SELECT 1 FROM users WHERE email = ?");
    taken.Bind(1, user.email);
    // Nothing has been written yet, so leaving without Commit loses nothing.
    if (taken.Step()) return false;
    auto insert = _file->Prepare(std::string("INSERT INTO users(") + kUserColumns +
                                 ") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The braces turn the bool into 0 or 1, which ReadUser maps back with != 0.
    insert.Bind(1, user.uid)
        .Bind(2, user.email)
        .Bind(3, user.passwordHash)
        .Bind(4, std::int64_t{user.emailVerified})
        .Bind(5, user.displayName)
        .Bind(6, user.photoUrl)
        .Bind(7, user.createdAtMs)
        .Bind(8, user.lastLoginAtMs)
        .Bind(9, user.passwordUpdatedAtMs)
        .Run();
    transaction.Commit();
    return true;
}

// Stores the account and its first refresh token together, so neither exists without the other.
// Callers hand their entry to _newAccounts, which passes entries on in batches, and one
// transaction then covers the whole batch. False means the email was taken.
bool AccountStore::InsertWithRefreshToken(const UserRecord& user, const std::string& refreshToken, std::int64_t nowMs) {
    // The hash is computed here, before the mutex is taken. The entry points at the caller's user
    // and lives on this stack frame, so both must stay valid until Run returns.
    NewAccount account{&user, HashOf(refreshToken), nowMs};
    _newAccounts.Run(account, [this](const std::vector<NewAccount*>& batch) {
        std::lock_guard lock(_mutex);
        sql::SqliteFile::Transaction transaction(*_file);
        // Each statement is prepared once and reused for every entry, which is why the loop resets
        // it after each use.
        auto taken = _file->Prepare("SELECT 1 FROM users WHERE email = ?");
        auto insertUser = _file->Prepare(std::string("INSERT INTO users(") + kUserColumns +
                                         ") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
        auto insertToken = _file->Prepare("INSERT INTO refresh_tokens(token_hash, uid, created_ms) VALUES(?, ?, ?)");
        for (NewAccount* each : batch) {
            const UserRecord& u = *each->user;
            taken.Bind(1, u.email);
            const bool isTaken = taken.Step();
            // Reset before anything else: SQLite refuses new bindings on a statement that has been
            // stepped and not reset.
            taken.Reset();
            // Skips this entry only; the rest of the batch goes on. Earlier inserts of the same
            // transaction are visible to the check, so of two entries with one email the first is
            // stored and the second keeps inserted unset.
            if (isTaken) continue;
            insertUser.Bind(1, u.uid)
                .Bind(2, u.email)
                .Bind(3, u.passwordHash)
                .Bind(4, std::int64_t{u.emailVerified})
                .Bind(5, u.displayName)
                .Bind(6, u.photoUrl)
                .Bind(7, u.createdAtMs)
                .Bind(8, u.lastLoginAtMs)
                .Bind(9, u.passwordUpdatedAtMs)
                .Run();
            insertUser.Reset();
            // After the user row, because the token's uid refers to it.
            insertToken.Bind(1, each->tokenHash).Bind(2, u.uid).Bind(3, each->nowMs).Run();
            insertToken.Reset();
            each->inserted = true;
        }
        transaction.Commit();
    });
    return account.inserted;
}

// A single statement is its own transaction in SQLite, so none is opened. An unknown uid changes
// nothing.
void AccountStore::TouchLastLogin(const std::string& uid, std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    _file->Prepare("UPDATE users SET last_login_ms = ? WHERE uid = ?").Bind(1, nowMs).Bind(2, uid).Run();
}

// Writes the whole record except created_ms, with uid as the key, so the caller should pass a
// record read from the store and then modified. False means another account has the email; true
// does not prove that the uid exists.
bool AccountStore::Update(const UserRecord& user) {
    std::lock_guard lock(_mutex);
    sql::SqliteFile::Transaction transaction(*_file);
    // The account's own row is left out, otherwise saving without a change of email would be
    // refused.
    auto taken = _file->Prepare("SELECT 1 FROM users WHERE email = ? AND uid <> ?");
    taken.Bind(1, user.email).Bind(2, user.uid);
    if (taken.Step()) return false;
    auto update = _file->Prepare(
        "UPDATE users SET email = ?, password_hash = ?, email_verified = ?, display_name = ?, photo_url = ?, "
        "last_login_ms = ?, password_updated_ms = ? WHERE uid = ?");
    update.Bind(1, user.email)
        .Bind(2, user.passwordHash)
        .Bind(3, std::int64_t{user.emailVerified})
        .Bind(4, user.displayName)
        .Bind(5, user.photoUrl)
        .Bind(6, user.lastLoginAtMs)
        .Bind(7, user.passwordUpdatedAtMs)
        .Bind(8, user.uid)
        .Run();
    transaction.Commit();
    return true;
}

namespace {

// Moves the account's refresh tokens to the revoked ones, so that a refresh
// with one of them can say why it is refused.
void RevokeRefreshTokens(sql::SqliteFile& file, const std::string& uid, const char* reason) {
    // The copy has to come before the DELETE, which removes the rows it reads. Callers hold the
    // mutex and an open transaction, so a token is not seen in both tables or in neither.
    file.Prepare("INSERT OR REPLACE INTO revoked_refresh_tokens(token_hash, reason) "
                 "SELECT token_hash, ? FROM refresh_tokens WHERE uid = ?")
        .Bind(1, std::string(reason))
        .Bind(2, uid)
        .Run();
    file.Prepare("DELETE FROM refresh_tokens WHERE uid = ?").Bind(1, uid).Run();
}

} // namespace

void AccountStore::Delete(const std::string& uid) {
    std::lock_guard lock(_mutex);
    sql::SqliteFile::Transaction transaction(*_file);
    // Before the user row goes: the cascade on refresh_tokens would otherwise take the hashes
    // along and leave no reason to report.
    RevokeRefreshTokens(*_file, uid, kRevokedByDeletion);
    auto remove = _file->Prepare("DELETE FROM users WHERE uid = ?");
    remove.Bind(1, uid).Run();
    transaction.Commit();
}

// Ends the account's refresh tokens and records the moment from which its other tokens count. That
// moment is in seconds, unlike the millisecond times elsewhere in the store.
void AccountStore::RevokeTokens(const std::string& uid, std::int64_t validSinceSeconds) {
    std::lock_guard lock(_mutex);
    sql::SqliteFile::Transaction transaction(*_file);
    RevokeRefreshTokens(*_file, uid, kRevokedByChange);
    // One row per account: a later call replaces the earlier moment, even with a smaller one.
    _file->Prepare("INSERT OR REPLACE INTO token_validity(uid, valid_since_s) VALUES(?, ?)")
        .Bind(1, uid)
        .Bind(2, validSinceSeconds)
        .Run();
    transaction.Commit();
}

// Empty for a token that was not revoked, which covers both a live token and one never issued;
// RefreshTokenOwner tells these apart.
std::optional<std::string> AccountStore::RefreshTokenRevocation(const std::string& token) {
    std::lock_guard lock(_mutex);
    auto query = _file->Prepare("SELECT reason FROM revoked_refresh_tokens WHERE token_hash = ?");
    query.Bind(1, HashOf(token));
    if (!query.Step()) return std::nullopt;
    return query.Text(0);
}

std::vector<std::pair<std::string, std::int64_t>> AccountStore::TokenValidities() {
    std::lock_guard lock(_mutex);
    std::vector<std::pair<std::string, std::int64_t>> accounts;
    // The LEFT JOIN keeps accounts whose tokens were never revoked and gives them 0, so the result
    // lists every account, not just those with a row in token_validity.
    auto query = _file->Prepare(
        "SELECT users.uid, COALESCE(token_validity.valid_since_s, 0) FROM users "
        "LEFT JOIN token_validity ON token_validity.uid = users.uid");
    while (query.Step()) accounts.emplace_back(query.Text(0), query.Int(1));
    return accounts;
}

void AccountStore::AddRefreshToken(const std::string& token, const std::string& uid, std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    auto insert = _file->Prepare("INSERT INTO refresh_tokens(token_hash, uid, created_ms) VALUES(?, ?, ?)");
    insert.Bind(1, HashOf(token)).Bind(2, uid).Bind(3, nowMs).Run();
}

// A revoked token has left this table, so it gives an empty result just like an unknown one.
std::optional<std::string> AccountStore::RefreshTokenOwner(const std::string& token) {
    std::lock_guard lock(_mutex);
    auto query = _file->Prepare("SELECT uid FROM refresh_tokens WHERE token_hash = ?");
    query.Bind(1, HashOf(token));
    if (!query.Step()) return std::nullopt;
    return query.Text(0);
}

// The code and the mail that goes with it are committed together: no mail is queued for a code
// that was not stored, and no code is stored without its mail. The mail's id is not bound, as
// SQLite assigns it.
void AccountStore::AddCodeWithMail(const std::string& code, const OneTimeCode& details, const OutboxMail& mail) {
    std::lock_guard lock(_mutex);
    sql::SqliteFile::Transaction transaction(*_file);
    auto insertCode = _file->Prepare(
        "INSERT INTO one_time_codes(code_hash, uid, request_type, email, expires_ms) VALUES(?, ?, ?, ?, ?)");
    insertCode.Bind(1, HashOf(code))
        .Bind(2, details.uid)
        .Bind(3, details.requestType)
        .Bind(4, details.email)
        .Bind(5, details.expiresAtMs)
        .Run();
    auto insertMail = _file->Prepare(
        "INSERT INTO outbox(recipient, request_type, subject, body, link, created_ms) VALUES(?, ?, ?, ?, ?, ?)");
    insertMail.Bind(1, mail.to)
        .Bind(2, mail.requestType)
        .Bind(3, mail.subject)
        .Bind(4, mail.body)
        .Bind(5, mail.link)
        .Bind(6, mail.createdAtMs)
        .Run();
    transaction.Commit();
}

// Neither checks the expiry nor uses the code up. The caller compares expiresAtMs with its own
// clock and calls DeleteCode when done.
std::optional<OneTimeCode> AccountStore::FindCode(const std::string& code) {
    std::lock_guard lock(_mutex);
    auto query = _file->Prepare("SELECT uid, request_type, email, expires_ms FROM one_time_codes WHERE code_hash = ?");
    query.Bind(1, HashOf(code));
    if (!query.Step()) return std::nullopt;
    return OneTimeCode{query.Text(0), query.Text(1), query.Text(2), query.Int(3)};
}

void AccountStore::DeleteCode(const std::string& code) {
    std::lock_guard lock(_mutex);
    auto remove = _file->Prepare("DELETE FROM one_time_codes WHERE code_hash = ?");
    remove.Bind(1, HashOf(code)).Run();
}

std::optional<std::string> AccountStore::FederatedOwner(const std::string& providerId, const std::string& federatedId) {
    std::lock_guard lock(_mutex);
    auto query = _file->Prepare("SELECT uid FROM federated_ids WHERE provider_id = ? AND federated_id = ?");
    query.Bind(1, providerId).Bind(2, federatedId);
    if (!query.Step()) return std::nullopt;
    return query.Text(0);
}

// Creates an account together with its provider identity. Only the email is checked first; an
// identity that already has an owner violates the primary key, so look it up with FederatedOwner
// before calling.
bool AccountStore::InsertFederated(const UserRecord& user, const std::string& providerId, const std::string& federatedId) {
    std::lock_guard lock(_mutex);
    sql::SqliteFile::Transaction transaction(*_file);
    auto taken = _file->Prepare("SELECT 1 FROM users WHERE email = ?");
    taken.Bind(1, user.email);
    if (taken.Step()) return false;
    _file->Prepare(std::string("INSERT INTO users(") + kUserColumns + ") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, user.uid)
        .Bind(2, user.email)
        .Bind(3, user.passwordHash)
        .Bind(4, std::int64_t{user.emailVerified})
        .Bind(5, user.displayName)
        .Bind(6, user.photoUrl)
        .Bind(7, user.createdAtMs)
        .Bind(8, user.lastLoginAtMs)
        .Bind(9, user.passwordUpdatedAtMs)
        .Run();
    _file->Prepare("INSERT INTO federated_ids(provider_id, federated_id, uid) VALUES(?, ?, ?)")
        .Bind(1, providerId)
        .Bind(2, federatedId)
        .Bind(3, user.uid)
        .Run();
    transaction.Commit();
    return true;
}

// Can be repeated: linking an identity the account already has gives true and writes nothing,
// while one owned by another account gives false and stays with its owner.
bool AccountStore::Link(const std::string& uid, const std::string& providerId, const std::string& federatedId) {
    std::lock_guard lock(_mutex);
    sql::SqliteFile::Transaction transaction(*_file);
    auto owner = _file->Prepare("SELECT uid FROM federated_ids WHERE provider_id = ? AND federated_id = ?");
    owner.Bind(1, providerId).Bind(2, federatedId);
    if (owner.Step()) return owner.Text(0) == uid;
    _file->Prepare("INSERT INTO federated_ids(provider_id, federated_id, uid) VALUES(?, ?, ?)")
        .Bind(1, providerId)
        .Bind(2, federatedId)
        .Bind(3, uid)
        .Run();
    transaction.Commit();
    return true;
}

// The key is provider plus identity, so an account may have several identities of one provider;
// this removes all of them.
void AccountStore::Unlink(const std::string& uid, const std::string& providerId) {
    std::lock_guard lock(_mutex);
    _file->Prepare("DELETE FROM federated_ids WHERE uid = ? AND provider_id = ?").Bind(1, uid).Bind(2, providerId).Run();
}

std::vector<std::pair<std::string, std::string>> AccountStore::FederatedIds(const std::string& uid) {
    std::lock_guard lock(_mutex);
    auto query = _file->Prepare("SELECT provider_id, federated_id FROM federated_ids WHERE uid = ? ORDER BY provider_id");
    query.Bind(1, uid);
    std::vector<std::pair<std::string, std::string>> ids;
    while (query.Step()) ids.emplace_back(query.Text(0), query.Text(1));
    return ids;
}

std::vector<UserSummary> AccountStore::Users() {
    std::lock_guard lock(_mutex);
    // uid breaks ties between accounts created in the same millisecond, which keeps the order
    // stable between calls.
    auto query = _file->Prepare(
        "SELECT uid, email, email_verified, display_name, created_ms, last_login_ms FROM users "
        "ORDER BY created_ms, uid");
    std::vector<UserSummary> users;
    while (query.Step()) {
        users.push_back({query.Text(0), query.Text(1), query.Int(2) != 0, query.Text(3), query.Int(4), query.Int(5)});
    }
    return users;
}

std::vector<OutboxMail> AccountStore::Outbox() {
    std::lock_guard lock(_mutex);
    // AUTOINCREMENT ids grow and are not reused, so this order is oldest first.
    auto query =
        _file->Prepare("SELECT id, recipient, request_type, subject, body, link, created_ms FROM outbox ORDER BY id");
    std::vector<OutboxMail> mails;
    while (query.Step()) {
        mails.push_back({query.Int(0), query.Text(1), query.Text(2), query.Text(3), query.Text(4), query.Text(5),
                         query.Int(6)});
    }
    return mails;
}

// Opens a store of its own for the one call, which also creates missing tables. The result is
// returned by value, so it outlives the temporary store.
std::vector<UserSummary> ListUsers(const std::filesystem::path& dataDir) { return AccountStore(dataDir).Users(); }

std::vector<OutboxMail> ReadOutbox(const std::filesystem::path& dataDir) { return AccountStore(dataDir).Outbox(); }

// ordered_json keeps the keys in the order written here, where plain json would sort them. The
// list becomes an object because each element is a pair that starts with a string.
nlohmann::ordered_json ToJson(const UserSummary& user) {
    return {{"localId", user.uid},     {"email", user.email},         {"emailVerified", user.emailVerified},
            {"displayName", user.displayName}, {"createdAt", user.createdAtMs}, {"lastLoginAt", user.lastLoginAtMs}};
}

nlohmann::ordered_json ToJson(const OutboxMail& mail) {
    return {{"id", mail.id},           {"to", mail.to},     {"requestType", mail.requestType},
            {"subject", mail.subject}, {"body", mail.body}, {"link", mail.link},
            {"createdAt", mail.createdAtMs}};
}

} // namespace backend::accounts
