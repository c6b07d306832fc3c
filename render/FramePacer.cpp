/*
 * Answers three questions in each turn of a caller's loop: how far to step the clock, whether to
 * draw, and how long to sleep. TickDelta has to come first, as it stores the turn start that
 * SleepSeconds counts the frame cap from; ShouldDraw must precede SleepSeconds, since it moves the
 * blink epoch and its result is passed on as drew.
 */
#include "render/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace render {

double FramePacer::TickDelta(double now) {
    double delta = _ticked ? std::clamp(now - _lastTick, 0.0, _settings.maxTickSeconds) : _settings.minFrameSeconds;
    _ticked = true;
    _lastTick = now;
    _turnStart = now;
    return delta;
}

bool FramePacer::CaretVisible(double now) const {
    double phase = std::floor(std::max(0.0, now - _blinkEpoch) / _settings.blinkHalfPeriod);
    return std::fmod(phase, 2.0) == 0.0;
}

bool FramePacer::ShouldDraw(const FrameSignals& signals, double now) {
    bool treeChanged = !_drawnOnce || signals.treeVersion != _drawnVersion;
    if (treeChanged) _blinkEpoch = now;
    bool caret = signals.caretShown && CaretVisible(now);
    bool draw = treeChanged || signals.forceRedraw || (signals.caretShown && caret != _drawnCaret);
    if (!draw) return false;
    _drawnOnce = true;
    _drawnVersion = signals.treeVersion;
    _drawnCaret = caret;
    ++_framesDrawn;
    return true;
}

double FramePacer::SleepSeconds(const FrameSignals& signals, bool drew, double now) const {
    bool busy = drew || signals.inputArrived || signals.pendingPosts > 0;
    if (busy) return std::max(0.0, _turnStart + _settings.minFrameSeconds - now);
    double wait = _settings.idleTimeout;
    if (signals.routineWake >= 0) wait = std::min(wait, signals.routineWake);
    else if (signals.routines > 0) wait = std::min(wait, _settings.routinePoll);
    if (signals.realTimeHold) wait = std::min(wait, _settings.requestPoll);
    if (signals.caretShown) {
        double sinceEpoch = std::max(0.0, now - _blinkEpoch);
        // With a half period of 0.53 and 1.2 seconds since the epoch, floor(2.26) + 1 = 3 puts the
        // next toggle at 1.59, so the wait is at most 0.39.
        double nextToggle = (std::floor(sinceEpoch / _settings.blinkHalfPeriod) + 1) * _settings.blinkHalfPeriod;
        wait = std::min(wait, nextToggle - sinceEpoch);
    }
    return std::max(0.0, wait);
}

} // namespace render
