/*
 * Repeats a frame until a condition holds or a steady-clock deadline passes.
 */
#include "tests/support/PumpUntil.h"

#include <chrono>
#include <thread>

namespace testsupport {

bool PumpUntil(const std::function<void()>& frame, const std::function<bool()>& done, double wallSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!done()) {
        // Looked at after done(), so a condition met late still counts.
        if (std::chrono::steady_clock::now() > deadline) return false;
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace testsupport
