/*
 * Checks when a frame is drawn, how the caret blinks, how long the loop may sleep and how much
 * time a tick reports. The pacer reads no clock of its own: each call is handed the time in
 * seconds, so the tests can step through exact moments. ShouldDraw remembers the tree version and
 * the blink phase of the last drawn frame, and the later calls build on that, so the order of the
 * calls matters.
 */
#include <gtest/gtest.h>

#include "render/FramePacer.h"

namespace render {
namespace {

FrameSignals Version(std::uint64_t v) {
    FrameSignals s;
    s.treeVersion = v;
    return s;
}

TEST(FramePacer, DrawsOnlyWhenTheTreeChangedOrTheWindowNeedsIt) {
    FramePacer pacer;
    EXPECT_TRUE(pacer.ShouldDraw(Version(7), 0.0)) << "the first frame";
    EXPECT_FALSE(pacer.ShouldDraw(Version(7), 0.1));
    EXPECT_FALSE(pacer.ShouldDraw(Version(7), 5.0)) << "idle stays idle";
    EXPECT_TRUE(pacer.ShouldDraw(Version(8), 5.1));
    FrameSignals exposed = Version(8);
    exposed.forceRedraw = true;
    EXPECT_TRUE(pacer.ShouldDraw(exposed, 5.2));
    // Input alone does not draw: only what it changes in the tree does.
    FrameSignals input = Version(8);
    input.inputArrived = true;
    EXPECT_FALSE(pacer.ShouldDraw(input, 5.3));
    // The three are the first frame, the change to version 8 and the forced redraw; refused calls
    // are not counted.
    EXPECT_EQ(pacer.FramesDrawn(), 3);
}

TEST(FramePacer, CaretBlinksAndRestartsShownOnEveryChange) {
    PacerSettings settings;
    settings.blinkHalfPeriod = 0.5;
    FramePacer pacer(settings);
    FrameSignals s = Version(1);
    s.caretShown = true;
    // This draw starts the blink: shown from 10.0, off from 10.5, on again from 11.0. A draw is
    // due only when the phase has flipped since the last one, which is why 10.9 gives none.
    EXPECT_TRUE(pacer.ShouldDraw(s, 10.0));
    EXPECT_TRUE(pacer.CaretVisible(10.2));
    EXPECT_FALSE(pacer.ShouldDraw(s, 10.2));
    EXPECT_TRUE(pacer.ShouldDraw(s, 10.6)) << "the caret went off";
    EXPECT_FALSE(pacer.CaretVisible(10.6));
    EXPECT_FALSE(pacer.ShouldDraw(s, 10.9));
    EXPECT_TRUE(pacer.ShouldDraw(s, 11.1)) << "and on again";
    // Typing changes the tree: the caret shows at once and stays a full half period.
    s.treeVersion = 2;
    // At 11.7 the old phase would be off. The new version restarts it, so the caret shows until
    // 12.2 and is still there at 12.1.
    EXPECT_TRUE(pacer.ShouldDraw(s, 11.7));
    EXPECT_TRUE(pacer.CaretVisible(12.1));
    // Without a focused input the blink costs nothing.
    s.caretShown = false;
    // By 12.3 the half period has passed, but with no caret on the screen the flip is not a reason
    // to draw.
    EXPECT_FALSE(pacer.ShouldDraw(s, 12.3));
}

TEST(FramePacer, SleepsAsLongAsWhatIsInFlightAllows) {
    PacerSettings settings;
    settings.minFrameSeconds = 0.016;
    settings.idleTimeout = 0.25;
    settings.routinePoll = 0.03;
    settings.requestPoll = 0.01;
    settings.blinkHalfPeriod = 0.5;
    FramePacer pacer(settings);
    // Opens the frame slot that the cases below measure against: 100.0 to 100.016. The draw that
    // follows starts the caret's blink at the same moment.
    pacer.TickDelta(100.0);
    pacer.ShouldDraw(Version(1), 100.0);

    struct Case {
        const char* what;
        FrameSignals signals;
        bool drew;
        double now, expected;
    };
    FrameSignals idle = Version(1), routines = idle, request = idle, posts = idle, input = idle, caret = idle;
    routines.routines = 3;
    request.realTimeHold = true;
    // Both kinds of waiting are set, and the shorter poll, 0.01 and not 0.03, has to decide.
    request.routines = 1;
    posts.pendingPosts = 2;
    input.inputArrived = true;
    caret.caretShown = true;
    const Case cases[] = {
        {"nothing in flight", idle, false, 100.004, 0.25},
        {"routines waiting", routines, false, 100.004, 0.03},
        {"a request outstanding", request, false, 100.004, 0.01},
        {"a frame was drawn: the rest of the frame slot", idle, true, 100.004, 0.012},
        {"the frame took longer than its slot", idle, true, 100.030, 0.0},
        {"continuations queued", posts, false, 100.004, 0.012},
        {"input arrived", input, false, 100.004, 0.012},
        {"until the caret blinks", caret, false, 100.3, 0.2},
    };
    // Within the slot the rest of it is slept, 100.016 - 100.004 = 0.012, and past its end the
    // answer is 0 rather than negative. For the caret the next flip is at 100.5, so at 100.3 the
    // 0.2 left undercut the idle timeout of 0.25.
    for (const auto& c : cases) EXPECT_NEAR(pacer.SleepSeconds(c.signals, c.drew, c.now), c.expected, 1e-9) << c.what;
}

TEST(FramePacer, TickDeltaFollowsTheClockButNeverLeaps) {
    PacerSettings settings;
    settings.minFrameSeconds = 1.0 / 60;
    settings.maxTickSeconds = 0.25;
    FramePacer pacer(settings);
    // There is no earlier time to subtract yet, so the first tick reports one minimum frame.
    EXPECT_DOUBLE_EQ(pacer.TickDelta(50.0), 1.0 / 60) << "the first tick";
    EXPECT_NEAR(pacer.TickDelta(50.1), 0.1, 1e-9);
    // 7.9 seconds have passed, but the result is capped so that the scene does not jump ahead.
    EXPECT_DOUBLE_EQ(pacer.TickDelta(58.0), 0.25) << "after a stop";
    EXPECT_DOUBLE_EQ(pacer.TickDelta(57.0), 0.0) << "a clock that went back";
}

} // namespace
} // namespace render
