/*
 * Reads the system clock, which can jump when the host's time is set.
 */
#include "firebase/Clock.h"

#include <chrono>

namespace firebase {

std::int64_t SystemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace firebase
