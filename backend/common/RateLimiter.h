#pragma once
// How often something may happen per key (an account, an address): each key
// has a bucket of `burst` tokens that refills evenly over `refillMs`. An event
// takes a token; a key with an empty bucket is limited until a token is back.
// The clock is given, so tests step time instead of waiting. Safe to share
// between threads.
//
// Memory stays bounded: when more than kMaxKeys keys are held, the keys whose
// buckets are full again are dropped, and if that is not enough, the keys
// that have lost the fewest tokens.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backend {

struct RateLimit {
    int burst = 10;                 // events allowed at once
    std::int64_t refillMs = 600000; // time an empty bucket takes to fill again
};

class RateLimiter {
public:
    using Clock = std::function<std::int64_t()>; // milliseconds
    static constexpr std::size_t kMaxKeys = 20000;

    RateLimiter(RateLimit limit, Clock clock);

    // Whether key may have one more event now; takes nothing.
    bool Allows(const std::string& key);
    // Takes one token of key (an event that happened, allowed or not).
    void Take(const std::string& key);
    // Takes a token when one is left: true when the event is allowed.
    bool TryTake(const std::string& key);
    // Fills key's bucket again (a sign-in that succeeded).
    void Forget(const std::string& key);

    std::size_t KeyCount() const;

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t atMs = 0;
    };
    double TokensNow(const Bucket& bucket, std::int64_t nowMs) const;
    Bucket& BucketOf(const std::string& key, std::int64_t nowMs);
    void Trim(std::int64_t nowMs);

    RateLimit _limit;
    Clock _clock;
    mutable std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
};

} // namespace backend
