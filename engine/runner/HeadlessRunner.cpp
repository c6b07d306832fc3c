#include "engine/runner/HeadlessRunner.h"

#include <thread>

#include "engine/core/Scene.h"

namespace engine {

void HeadlessRunner::RunFrame() {
    bool needsRealTime = _scene.NeedsRealTime();
    if (needsRealTime && !_realTime) {
        _wallAnchor = Clock::now();
        _appAnchor = _scene.UnscaledTime();
    }
    _realTime = needsRealTime;
    if (_realTime) {
        // Keep app time from running ahead of the wall clock.
        double appElapsed = _scene.UnscaledTime() + kFrameSeconds - _appAnchor;
        auto due = _wallAnchor + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(appElapsed));
        std::this_thread::sleep_until(due);
    }
    _scene.Tick(kFrameSeconds);
}

void HeadlessRunner::RunFrames(int count) {
    for (int i = 0; i < count; ++i) RunFrame();
}

void HeadlessRunner::RunFor(double seconds) {
    double until = _scene.UnscaledTime() + seconds;
    while (_scene.UnscaledTime() < until - 1e-9) RunFrame();
}

} // namespace engine
