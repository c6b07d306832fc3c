#pragma once
// The console's signed-in sessions. A session is a random id, sent to the
// browser as an HttpOnly, SameSite=Strict cookie, and a random form token
// the console's pages send back with every change (a page of another site
// can neither read the token nor set the header that carries it). A session
// ends at its expiry or at sign-out. Only a digest of each id is held, so the
// lookup tells nothing about the ids in use. Safe to share between threads.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace backend::console {

struct OpenedSession {
    std::string id;        // the cookie's value
    std::string formToken; // the value of the X-Console-Token header
    std::int64_t expiresAtMs = 0;
};

class SessionStore {
public:
    using Clock = std::function<std::int64_t()>; // milliseconds
    static constexpr std::size_t kMaxSessions = 256;

    SessionStore(Clock nowMs, std::int64_t lifetimeMs);

    OpenedSession Open();
    // The form token of a session that is open and unexpired; nothing otherwise.
    std::optional<std::string> FormToken(const std::string& id);
    void Close(const std::string& id);
    std::int64_t LifetimeMs() const { return _lifetimeMs; }

private:
    struct Session {
        std::string formToken;
        std::int64_t openedAtMs = 0;
        std::int64_t expiresAtMs = 0;
    };
    void DropExpired(std::int64_t nowMs);

    Clock _nowMs;
    std::int64_t _lifetimeMs;
    std::mutex _mutex;
    std::unordered_map<std::string, Session> _byDigest;
};

} // namespace backend::console
