#pragma once
// When the window loop draws and how long it sleeps. A frame is drawn only
// when the tree changed (Scene::TreeVersion), the window needs repainting or
// the caret of a focused input blinks; otherwise the loop sleeps, waking on
// input, at the next caret blink, or after a short poll while something is
// in flight (a request outstanding, routines waiting, continuations queued).
// Pure: the loop passes its clock in, tests pass theirs.

#include <cstddef>
#include <cstdint>

namespace render {

// What the loop knows after ticking the scene.
struct FrameSignals {
    std::uint64_t treeVersion = 0;
    bool forceRedraw = false;     // resized, exposed, first frame
    bool inputArrived = false;    // events were fed this turn
    std::size_t pendingPosts = 0; // task continuations waiting for the next tick
    bool realTimeHold = false;    // a request is outstanding (Scene::NeedsRealTime)
    std::size_t routines = 0;     // routines waiting on time, a predicate or a task
    double routineWake = -1;      // seconds until a routine's timer is due; < 0: not known (poll)
    bool caretShown = false;      // a focused input shows a blinking caret
};

struct PacerSettings {
    double minFrameSeconds = 1.0 / 60.0; // frame cap when the renderer has no vsync
    double maxTickSeconds = 0.25;        // longest step of the scene clock
    double idleTimeout = 0.25;           // sleep when nothing at all is in flight
    double routinePoll = 1.0 / 30.0;     // while routines wait and their wake time is not known
    double requestPoll = 1.0 / 60.0;     // while a request is outstanding
    double blinkHalfPeriod = 0.53;       // caret on, then off, this long each
};

class FramePacer {
public:
    explicit FramePacer(PacerSettings settings = {}) : _settings(settings) {}

    // Seconds to tick the scene with at wall time `now`: the time since the
    // last tick, at most maxTickSeconds (a stopped process does not leap).
    double TickDelta(double now);
    // Whether to draw at `now`; when true the frame counts as drawn.
    bool ShouldDraw(const FrameSignals& signals, double now);
    // Whether the caret is in its visible half of the blink at `now`. Every
    // change of the tree restarts the blink with the caret shown.
    bool CaretVisible(double now) const;
    // How long the loop may sleep after this turn (input wakes it earlier).
    double SleepSeconds(const FrameSignals& signals, bool drew, double now) const;

    const PacerSettings& Settings() const { return _settings; }
    long long FramesDrawn() const { return _framesDrawn; }

private:
    PacerSettings _settings;
    bool _ticked = false;
    double _lastTick = 0;
    double _turnStart = 0;
    bool _drawnOnce = false;
    std::uint64_t _drawnVersion = 0;
    bool _drawnCaret = false;
    double _blinkEpoch = 0;
    long long _framesDrawn = 0;
};

} // namespace render
