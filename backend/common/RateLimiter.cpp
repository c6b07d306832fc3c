/*
 * Limits events per key with token buckets whose refill is worked out from the time passed
 * whenever a bucket is looked at, so no timer runs. The public methods take the mutex and the
 * private helpers rely on it being held. A key without a bucket counts as full, which is why full
 * buckets can be dropped without changing an answer.
 */
#include "backend/common/RateLimiter.h"

#include <algorithm>
#include <vector>

namespace backend {

RateLimiter::RateLimiter(RateLimit limit, Clock clock) : _limit(limit), _clock(std::move(clock)) {
    // At least 1 each: a zero refill time would divide by zero in TokensNow, and a zero burst
    // would never let an event through.
    _limit.burst = std::max(_limit.burst, 1);
    _limit.refillMs = std::max<std::int64_t>(_limit.refillMs, 1);
}

double RateLimiter::TokensNow(const Bucket& bucket, std::int64_t nowMs) const {
    // A clock that steps back counts as no time passed. With a burst of 10 over 600000 ms, 2
    // tokens left 120000 ms ago have gained 2 and make 4.
    double elapsed = static_cast<double>(std::max<std::int64_t>(nowMs - bucket.atMs, 0));
    double refilled = elapsed * _limit.burst / static_cast<double>(_limit.refillMs);
    return std::min<double>(_limit.burst, bucket.tokens + refilled);
}

RateLimiter::Bucket& RateLimiter::BucketOf(const std::string& key, std::int64_t nowMs) {
    auto it = _buckets.find(key);
    if (it == _buckets.end()) {
        // Trimmed before the insert, so the new bucket cannot be among those dropped.
        if (_buckets.size() >= kMaxKeys) Trim(nowMs);
        it = _buckets.emplace(key, Bucket{static_cast<double>(_limit.burst), nowMs}).first;
    }
    Bucket& bucket = it->second;
    // Must come before atMs is overwritten, since the refill is measured from the old time.
    bucket.tokens = TokensNow(bucket, nowMs);
    bucket.atMs = nowMs;
    return bucket;
}

void RateLimiter::Trim(std::int64_t nowMs) {
    std::erase_if(_buckets, [&](const auto& entry) { return TokensNow(entry.second, nowMs) >= _limit.burst; });
    if (_buckets.size() < kMaxKeys) return;
    // Still full: keep the half that has lost the most tokens.
    std::vector<double> levels;
    levels.reserve(_buckets.size());
    for (const auto& [key, bucket] : _buckets) levels.push_back(TokensNow(bucket, nowMs));
    auto middle = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2);
    // Puts the median in place without a full sort. Levels 1, 3, 5, 7 give a cut of 5, so 5 and 7
    // go; ties with the cut go too, so at least one key leaves.
    std::nth_element(levels.begin(), middle, levels.end());
    double cut = *middle;
    std::erase_if(_buckets, [&](const auto& entry) { return TokensNow(entry.second, nowMs) >= cut; });
}

bool RateLimiter::Allows(const std::string& key) {
    std::lock_guard lock(_mutex);
    auto it = _buckets.find(key);
    // Looks without creating a bucket, so asking about a new key uses no memory.
    return it == _buckets.end() || TokensNow(it->second, _clock()) >= 1;
}

void RateLimiter::Take(const std::string& key) {
    std::lock_guard lock(_mutex);
    Bucket& bucket = BucketOf(key, _clock());
    // Stops at zero, so events beyond the limit do not build up a debt.
    bucket.tokens = std::max(bucket.tokens - 1, 0.0);
}

bool RateLimiter::TryTake(const std::string& key) {
    std::lock_guard lock(_mutex);
    Bucket& bucket = BucketOf(key, _clock());
    // A refusal keeps the fraction already refilled, so retrying does not postpone the next token.
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

void RateLimiter::Forget(const std::string& key) {
    std::lock_guard lock(_mutex);
    _buckets.erase(key);
}

std::size_t RateLimiter::KeyCount() const {
    std::lock_guard lock(_mutex);
    return _buckets.size();
}

} // namespace backend
