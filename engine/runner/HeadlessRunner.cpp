#include "engine/runner/HeadlessRunner.h"

#include <algorithm>
#include <thread>

#include "engine/core/Scene.h"

namespace engine {

void HeadlessRunner::RunFrame() {
    if (!_scene.NeedsRealTime()) {
        _realTime = false;
        _scene.Tick(kFrameSeconds);
        return;
    }
    // While a request is outstanding, frames come every millisecond and move
    // app time by the wall time that passed: an answer is taken up as soon as
    // it is there, and timed waits and time-outs keep their meaning (app time
    // never runs ahead of the wall clock).
    if (!_realTime) {
        _realTime = true;
        _lastRealFrame = Clock::now();
    }
    std::this_thread::sleep_until(_lastRealFrame + std::chrono::milliseconds(1));
    auto now = Clock::now();
    double elapsed = std::chrono::duration<double>(now - _lastRealFrame).count();
    _lastRealFrame = now;
    _scene.Tick(std::min(elapsed, kFrameSeconds));
}

void HeadlessRunner::RunFrames(int count) {
    for (int i = 0; i < count; ++i) RunFrame();
}

void HeadlessRunner::RunFor(double seconds) {
    double until = _scene.UnscaledTime() + seconds;
    while (_scene.UnscaledTime() < until - 1e-9) RunFrame();
}

} // namespace engine
