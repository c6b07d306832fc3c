#pragma once
// The backend's time: when tokens are issued and expire, when event streams
// get their keep-alives, the timestamps of the database, the file store and
// the generated ids, the windows of the request limits. The backend reads
// the system clock unless its options hand it another one; tests hand it a
// ManualClock and move time on themselves instead of waiting for it.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace backend {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970 UTC. Called from any of the backend's threads.
    virtual std::int64_t NowMs() const = 0;
    std::int64_t NowSeconds() const { return NowMs() / 1000; }
};

// The system's wall clock.
const Clock& SystemClock();

// A clock that stands still until it is moved; safe to move while the
// backend's threads read it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs) : _nowMs(startMs) {}
    std::int64_t NowMs() const override { return _nowMs.load(); }
    void Advance(std::chrono::milliseconds by) { _nowMs += by.count(); }

private:
    std::atomic<std::int64_t> _nowMs;
};

} // namespace backend
