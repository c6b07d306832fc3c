/*
 * Checks a token bucket per key against a clock that moves by hand. The limiter gets a bucket size
 * and the milliseconds in which an empty bucket fills; TryTake spends a token if there is one,
 * Take records an event regardless, and Allows asks without spending. Tests drain a bucket, step
 * the clock and ask again, so results don't depend on real time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "backend/common/RateLimiter.h"

namespace backend {
namespace {

// The limiter may hold its own copy of the clock. The time sits behind a shared_ptr, so advancing
// the test's copy moves all copies.
struct SteppedClock {
    std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(1'000'000);
    std::int64_t operator()() const { return ms->load(); }
    void Advance(std::int64_t step) const { *ms += step; }
};

TEST(RateLimiterTest, ABurstIsAllowedThenTokensComeBackEvenly) {
    SteppedClock clock;
    RateLimiter limiter({3, 3000}, clock); // one token a second
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.TryTake("a")) << i;
    EXPECT_FALSE(limiter.TryTake("a"));
    EXPECT_FALSE(limiter.Allows("a"));
    EXPECT_TRUE(limiter.Allows("b")) << "keys are counted apart";

    // At 999 ms the bucket holds just under one token, which is not enough. One more millisecond
    // completes it, and the question in between must not lose the part already gained.
    clock.Advance(999);
    EXPECT_FALSE(limiter.Allows("a"));
    clock.Advance(1);
    EXPECT_TRUE(limiter.TryTake("a"));
    EXPECT_FALSE(limiter.TryTake("a"));

    clock.Advance(60000); // a long pause fills the bucket, no further
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.TryTake("a")) << i;
    EXPECT_FALSE(limiter.TryTake("a"));
}

TEST(RateLimiterTest, TakingWhenEmptyKeepsTheKeyLimitedAndForgetRestoresIt) {
    SteppedClock clock;
    RateLimiter limiter({2, 2000}, clock);
    limiter.Take("a");
    limiter.Take("a");
    limiter.Take("a"); // refused events still happened; the bucket stays at empty
    EXPECT_FALSE(limiter.Allows("a"));
    // One token takes 2000 / 2 = 1000 ms. Had the third Take pushed the bucket to -1, this wait
    // would bring it to 0 and the key would still be refused.
    clock.Advance(1000);
    EXPECT_TRUE(limiter.Allows("a"));
    limiter.Take("a");
    EXPECT_FALSE(limiter.Allows("a"));
    limiter.Forget("a");
    EXPECT_TRUE(limiter.Allows("a"));
    EXPECT_TRUE(limiter.TryTake("a"));
    EXPECT_TRUE(limiter.TryTake("a"));
}

TEST(RateLimiterTest, ManyKeysStayBoundedAndTheMostLimitedAreKept) {
    SteppedClock clock;
    RateLimiter limiter({5, 60000}, clock);
    // Drains this key fully, while each later key spends one of its five tokens. The clock stands
    // still, so when keys have to be dropped this one is the most limited and must survive.
    for (int i = 0; i < 5; ++i) limiter.Take("guesser");
    for (std::size_t i = 0; i < 3 * RateLimiter::kMaxKeys; ++i) limiter.Take("key" + std::to_string(i));
    EXPECT_LE(limiter.KeyCount(), RateLimiter::kMaxKeys);
    EXPECT_FALSE(limiter.Allows("guesser"));
}

} // namespace
} // namespace backend
