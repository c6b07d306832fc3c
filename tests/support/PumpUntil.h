#pragma once
// The loop of every test that waits for something another thread does (a
// backend, a loopback server): run a frame, give the other threads a
// millisecond, look again. The bound is wall time, generous so that a loaded
// machine still gets there; the condition, not the time, ends a passing test.

#include <functional>

namespace testsupport {

// Runs frame() until done() holds or wallSeconds of wall time have passed;
// whether done() held. done() is checked before the first frame.
bool PumpUntil(const std::function<void()>& frame, const std::function<bool()>& done, double wallSeconds);

} // namespace testsupport
