#include "backend/console/ConsoleSessions.h"

#include <algorithm>

#include <sodium.h>

#include "backend/common/Encoding.h"

namespace backend::console {

namespace {

std::string Digest(const std::string& id) {
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(id.data()), id.size(), nullptr, 0);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

} // namespace

SessionStore::SessionStore(Clock nowMs, std::int64_t lifetimeMs) : _nowMs(std::move(nowMs)), _lifetimeMs(lifetimeMs) {}

OpenedSession SessionStore::Open() {
    OpenedSession opened;
    opened.id = encoding::Base64Url(encoding::RandomBytes(32));
    opened.formToken = encoding::Base64Url(encoding::RandomBytes(24));
    const std::int64_t now = _nowMs();
    opened.expiresAtMs = now + _lifetimeMs;
    std::lock_guard lock(_mutex);
    DropExpired(now);
    if (_byDigest.size() >= kMaxSessions) {
        // The oldest sign-in makes room.
        auto oldest = std::min_element(_byDigest.begin(), _byDigest.end(), [](const auto& a, const auto& b) {
            return a.second.openedAtMs < b.second.openedAtMs;
        });
        _byDigest.erase(oldest);
    }
    _byDigest[Digest(opened.id)] = {opened.formToken, now, opened.expiresAtMs};
    return opened;
}

std::optional<std::string> SessionStore::FormToken(const std::string& id) {
    if (id.empty()) return std::nullopt;
    const std::string digest = Digest(id);
    std::lock_guard lock(_mutex);
    auto it = _byDigest.find(digest);
    if (it == _byDigest.end()) return std::nullopt;
    if (_nowMs() >= it->second.expiresAtMs) {
        _byDigest.erase(it);
        return std::nullopt;
    }
    return it->second.formToken;
}

void SessionStore::Close(const std::string& id) {
    const std::string digest = Digest(id);
    std::lock_guard lock(_mutex);
    _byDigest.erase(digest);
}

void SessionStore::DropExpired(std::int64_t nowMs) {
    std::erase_if(_byDigest, [nowMs](const auto& entry) { return nowMs >= entry.second.expiresAtMs; });
}

} // namespace backend::console
