/*
 * Fills a buffer from the kernel's getrandom, looping until the last byte is written.
 */
#include "platform/host/Random.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/host/SystemError.h"

namespace platform {

engine::Status Random::Fill(std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    // One call may return fewer bytes than asked for, so done marks where the next one continues.
    // An empty span succeeds without a call.
    while (done < bytes.size()) {
        ssize_t n = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
        // A signal arrived before any byte was read; the same range is asked for again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SystemError("Cannot read", "the system's random source", errno);
        done += static_cast<std::size_t>(n);
    }
    return engine::Status::Success();
}

} // namespace platform
