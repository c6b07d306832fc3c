#pragma once
// Runs a scene without a window on the virtual clock: frames of 1/60 s as
// fast as the CPU allows while nothing waits on the network, and at real
// speed while a request is outstanding, so timed waits and time-outs keep
// their meaning.

#include <chrono>

namespace engine {

class Scene;

class HeadlessRunner {
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    explicit HeadlessRunner(Scene& scene) : _scene(scene) {}
    void RunFrame();
    void RunFrames(int count);
    void RunFor(double seconds);

private:
    using Clock = std::chrono::steady_clock;
    Scene& _scene;
    bool _realTime = false;
    Clock::time_point _lastRealFrame;
};

} // namespace engine
