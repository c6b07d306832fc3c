#include "backend/push/PushStore.h"

#include <algorithm>

#include "backend/push/PushToken.h"

namespace backend::push {

std::optional<std::string> ReadInstallationToken(const std::filesystem::path& file, const std::string& installation) {
    if (!std::filesystem::exists(file)) return std::nullopt;
    sql::SqliteFile db(file, sql::SqliteOptions{.fullSync = false, .sharedAcrossThreads = false});
    auto row = db.Prepare("SELECT token FROM devices WHERE installation = ?");
    row.Bind(1, installation);
    if (!row.Step()) return std::nullopt;
    return row.Text(0);
}

PushStore::PushStore(const std::filesystem::path& file, std::function<std::int64_t()> nowMs)
    : _nowMs(std::move(nowMs)), _file(file, sql::SqliteOptions{.fullSync = false, .sharedAcrossThreads = false}) {
    _file.Execute(
        "CREATE TABLE IF NOT EXISTS devices(installation TEXT PRIMARY KEY, token TEXT NOT NULL UNIQUE);"
        "CREATE TABLE IF NOT EXISTS pending(seq INTEGER PRIMARY KEY AUTOINCREMENT, token TEXT NOT NULL,"
        " expires_ms INTEGER NOT NULL, message TEXT NOT NULL);"
        "CREATE INDEX IF NOT EXISTS pending_by_token ON pending(token, seq);");
    auto devices = _file.Prepare("SELECT installation, token FROM devices");
    while (devices.Step()) {
        _tokenOf[devices.Text(0)] = devices.Text(1);
        _installationOf[devices.Text(1)] = devices.Text(0);
    }
    DropExpired();
    auto counts = _file.Prepare("SELECT token, COUNT(*) FROM pending GROUP BY token");
    while (counts.Step()) _pendingCount[counts.Text(0)] = static_cast<std::size_t>(counts.Int(1));
}

std::string PushStore::Register(const std::string& installation) {
    if (auto token = TokenOf(installation)) return *token;
    return Refresh(installation);
}

std::string PushStore::Refresh(const std::string& installation) {
    std::string token = MakeRegistrationToken();
    while (_installationOf.count(token)) token = MakeRegistrationToken();
    Assign(installation, token);
    return token;
}

void PushStore::Assign(const std::string& installation, const std::string& token) {
    auto old = TokenOf(installation);
    if (old && *old == token) return;
    auto holder = _installationOf.find(token);
    if (holder != _installationOf.end()) {
        // Another installation held the token: it loses it.
        _tokenOf.erase(holder->second);
        _file.Prepare("DELETE FROM devices WHERE installation = ?").Bind(1, holder->second).Run();
        _installationOf.erase(holder);
    }
    sql::SqliteFile::Transaction transaction(_file);
    if (old) {
        _file.Prepare("DELETE FROM pending WHERE token = ?").Bind(1, *old).Run();
        Forget(*old);
    }
    _file.Prepare("INSERT OR REPLACE INTO devices(installation, token) VALUES(?, ?)")
        .Bind(1, installation)
        .Bind(2, token)
        .Run();
    transaction.Commit();
    _tokenOf[installation] = token;
    _installationOf[token] = installation;
}

void PushStore::Forget(const std::string& token) {
    _installationOf.erase(token);
    _pendingCount.erase(token);
}

std::optional<std::string> PushStore::TokenOf(const std::string& installation) const {
    auto it = _tokenOf.find(installation);
    if (it == _tokenOf.end()) return std::nullopt;
    return it->second;
}

bool PushStore::IsRegistered(const std::string& token) const {
    return _installationOf.count(token) != 0;
}

std::int64_t PushStore::Keep(const std::string& token, const std::string& message, std::int64_t timeToLiveSeconds) {
    const std::int64_t ttl = std::clamp<std::int64_t>(timeToLiveSeconds, 0, kMaxTimeToLiveSeconds);
    auto insert = _file.Prepare("INSERT INTO pending(token, expires_ms, message) VALUES(?, ?, ?)");
    insert.Bind(1, token).Bind(2, _nowMs() + ttl * 1000).Bind(3, message).Run();
    auto seq = _file.Prepare("SELECT last_insert_rowid()");
    seq.Step();
    const std::int64_t number = seq.Int(0);
    std::size_t& count = _pendingCount[token];
    ++count;
    if (count > kMaxPendingPerDevice) {
        _file.Prepare("DELETE FROM pending WHERE seq = (SELECT MIN(seq) FROM pending WHERE token = ?)")
            .Bind(1, token)
            .Run();
        --count;
    }
    return number;
}

void PushStore::Acknowledge(const std::string& token, std::int64_t seq) {
    auto it = _pendingCount.find(token);
    if (it == _pendingCount.end() || it->second == 0) return;
    _file.Prepare("DELETE FROM pending WHERE token = ? AND seq <= ?").Bind(1, token).Bind(2, seq).Run();
    it->second -= std::min<std::size_t>(it->second, static_cast<std::size_t>(_file.Changes()));
}

std::vector<PendingPush> PushStore::PendingAfter(const std::string& token, std::int64_t seq) {
    DropExpired();
    std::vector<PendingPush> pushes;
    auto it = _pendingCount.find(token);
    if (it == _pendingCount.end() || it->second == 0) return pushes;
    auto select = _file.Prepare("SELECT seq, message FROM pending WHERE token = ? AND seq > ? ORDER BY seq");
    select.Bind(1, token).Bind(2, seq);
    while (select.Step()) pushes.push_back({select.Int(0), select.Text(1)});
    return pushes;
}

std::size_t PushStore::PendingCount(const std::string& token) const {
    auto it = _pendingCount.find(token);
    return it == _pendingCount.end() ? 0 : it->second;
}

void PushStore::DropExpired() {
    const std::int64_t now = _nowMs();
    if (now - _lastExpiryCheckMs < 1000 && _lastExpiryCheckMs != 0) return;
    _lastExpiryCheckMs = now;
    std::vector<std::string> touched;
    auto expired = _file.Prepare("SELECT DISTINCT token FROM pending WHERE expires_ms <= ?");
    expired.Bind(1, now);
    while (expired.Step()) touched.push_back(expired.Text(0));
    if (touched.empty()) return;
    _file.Prepare("DELETE FROM pending WHERE expires_ms <= ?").Bind(1, now).Run();
    for (const auto& token : touched) {
        auto count = _file.Prepare("SELECT COUNT(*) FROM pending WHERE token = ?");
        count.Bind(1, token).Step();
        _pendingCount[token] = static_cast<std::size_t>(count.Int(0));
    }
}

} // namespace backend::push
