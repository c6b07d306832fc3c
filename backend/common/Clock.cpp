/*
 * Supplies the default clock, which follows the system's wall time and so can jump when that time
 * is adjusted.
 */
#include "backend/common/Clock.h"

namespace backend {

namespace {

class WallClock final : public Clock {
public:
    std::int64_t NowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace

const Clock& SystemClock() {
    // Built once on first use, even with several threads calling, and valid until the program
    // exits.
    static const WallClock clock;
    return clock;
}

} // namespace backend
