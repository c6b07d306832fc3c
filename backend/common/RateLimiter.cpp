#include "backend/common/RateLimiter.h"

#include <algorithm>
#include <vector>

namespace backend {

RateLimiter::RateLimiter(RateLimit limit, Clock clock) : limit_(limit), clock_(std::move(clock)) {
    limit_.burst = std::max(limit_.burst, 1);
    limit_.refillMs = std::max<std::int64_t>(limit_.refillMs, 1);
}

double RateLimiter::TokensNow(const Bucket& bucket, std::int64_t nowMs) const {
    double elapsed = static_cast<double>(std::max<std::int64_t>(nowMs - bucket.atMs, 0));
    double refilled = elapsed * limit_.burst / static_cast<double>(limit_.refillMs);
    return std::min<double>(limit_.burst, bucket.tokens + refilled);
}

RateLimiter::Bucket& RateLimiter::BucketOf(const std::string& key, std::int64_t nowMs) {
    auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        if (buckets_.size() >= kMaxKeys) Trim(nowMs);
        it = buckets_.emplace(key, Bucket{static_cast<double>(limit_.burst), nowMs}).first;
    }
    Bucket& bucket = it->second;
    bucket.tokens = TokensNow(bucket, nowMs);
    bucket.atMs = nowMs;
    return bucket;
}

void RateLimiter::Trim(std::int64_t nowMs) {
    std::erase_if(buckets_, [&](const auto& entry) { return TokensNow(entry.second, nowMs) >= limit_.burst; });
    if (buckets_.size() < kMaxKeys) return;
    // Still full: keep the half that has lost the most tokens.
    std::vector<double> levels;
    levels.reserve(buckets_.size());
    for (const auto& [key, bucket] : buckets_) levels.push_back(TokensNow(bucket, nowMs));
    auto middle = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2);
    std::nth_element(levels.begin(), middle, levels.end());
    double cut = *middle;
    std::erase_if(buckets_, [&](const auto& entry) { return TokensNow(entry.second, nowMs) >= cut; });
}

bool RateLimiter::Allows(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    return it == buckets_.end() || TokensNow(it->second, clock_()) >= 1;
}

void RateLimiter::Take(const std::string& key) {
    std::lock_guard lock(mutex_);
    Bucket& bucket = BucketOf(key, clock_());
    bucket.tokens = std::max(bucket.tokens - 1, 0.0);
}

bool RateLimiter::TryTake(const std::string& key) {
    std::lock_guard lock(mutex_);
    Bucket& bucket = BucketOf(key, clock_());
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

void RateLimiter::Forget(const std::string& key) {
    std::lock_guard lock(mutex_);
    buckets_.erase(key);
}

std::size_t RateLimiter::KeyCount() const {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

} // namespace backend
