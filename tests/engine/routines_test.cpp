/*
 * Drives coroutine routines and tasks by ticking a scene by hand, so game time moves only by the
 * seconds passed to Tick. Routines are started on a Probe component and belong to it: they end
 * when they finish, when they are stopped, or when their object is deactivated or destroyed. Tasks
 * are finished through a completion source, and what waits for them runs in a later tick. Flags
 * and logs captured by reference show which code has run so far.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Scene.h"
#include "engine/tasks/Task.h"

using namespace engine;

namespace {

struct Probe : Behaviour {};

// The log is held by reference across suspensions, so it must outlive the routine. Each entry
// marks one resumption: at the start, on the next frame and after the timer.
Routine Steps(std::vector<std::string>& log) {
    log.push_back("start");
    co_await NextFrame();
    log.push_back("frame");
    co_await Wait(0.05);
    log.push_back("waited");
}

Routine WaitForever(bool& reachedEnd) {
    co_await Wait(1000);
    reachedEnd = true;
}

void RunFrames(Scene& scene, int n) {
    for (int i = 0; i < n; ++i) scene.Tick(1.0 / 60);
}

} // namespace

TEST(Routines, RunToFirstSuspensionThenResumeOnFramesAndTime) {
    Scene scene;
    auto* probe = scene.Root().CreateChild("probe")->AddComponent<Probe>();
    std::vector<std::string> log;
    auto handle = probe->StartRoutine(Steps(log));
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(log, std::vector<std::string>{"start"});
    RunFrames(scene, 1);
    EXPECT_EQ(log.back(), "frame");
    // The wait began in the first frame. Two more frames add 0.033 s, short of 0.05; four add
    // 0.067 s, past it. The count after exactly three frames is not checked, as it would sit on
    // the rounding edge.
    RunFrames(scene, 2);
    EXPECT_EQ(log.size(), 2u) << "0.05 s have not passed after two more frames";
    RunFrames(scene, 2);
    EXPECT_EQ(log.back(), "waited");
    EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST(Routines, StoppedByDeactivationDestructionAndStop) {
    Scene scene;
    auto* a = scene.Root().CreateChild("a");
    auto* inner = a->CreateChild("inner")->AddComponent<Probe>();
    auto* b = scene.Root().CreateChild("b")->AddComponent<Probe>();
    auto* c = scene.Root().CreateChild("c")->AddComponent<Probe>();
    bool endA = false, endB = false, endC = false;
    inner->StartRoutine(WaitForever(endA));
    b->StartRoutine(WaitForever(endB));
    auto hc = c->StartRoutine(WaitForever(endC));
    EXPECT_EQ(scene.RoutineCount(), 3u);

    a->SetActive(false);            // deactivating a parent stops the child's routine
    Destroy(b->GetObject());        // destruction stops it
    c->StopRoutine(hc);
    RunFrames(scene, 1);
    EXPECT_EQ(scene.RoutineCount(), 0u);
    a->SetActive(true);
    // 2000 s is beyond the 1000 s wait, so a routine that had survived, or was revived by the
    // reactivation, would set its flag here.
    scene.Tick(2000);
    EXPECT_FALSE(endA || endB || endC) << "code after the suspension of a stopped routine never runs";
}

TEST(Routines, ThousandsOfTimersAdvanceTogether) {
    Scene scene;
    auto* probe = scene.Root().CreateChild("probe")->AddComponent<Probe>();
    int finished = 0;
    // The coroutine reaches its captures through the lambda object, so the lambda must stay alive
    // as long as its routines do. The seconds are a parameter and are copied into each coroutine.
    auto timer = [&](double seconds) -> Routine {
        co_await Wait(seconds);
        ++finished;
    };
    // Even indexes wait 0.5 s and odd ones 1.5 s. The tick of 0.6 finishes the 5000 even timers,
    // and the total of 1.6 s finishes the rest.
    for (int i = 0; i < 10000; ++i) probe->StartRoutine(timer(0.5 + (i % 2)));
    scene.Tick(0.6);
    EXPECT_EQ(finished, 5000);
    scene.Tick(1.0);
    EXPECT_EQ(finished, 10000);
    EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST(Tasks, ContinuationsRunInALaterFrameNeverInline) {
    Scene scene;
    TaskCompletionSource<int> source;
    int seen = 0;
    // The source is never given the scene, yet it is the scene's tick that runs the continuation.
    source.GetTask().ContinueWith([&](Task<int> t) { seen = t.Result(); });
    source.SetResult(7);
    EXPECT_EQ(seen, 0) << "not inline";
    scene.Tick(1.0 / 60);
    EXPECT_EQ(seen, 7);

    // A continuation added to a finished task waits for the next frame too.
    bool late = false;
    source.GetTask().ContinueWith([&](Task<int>) { late = true; });
    EXPECT_FALSE(late);
    scene.Tick(1.0 / 60);
    EXPECT_TRUE(late);
}

TEST(Tasks, FaultsCarryNestedCodedFailuresAndRoutinesAwaitThem) {
    Scene scene;
    auto* probe = scene.Root().CreateChild("probe")->AddComponent<Probe>();
    TaskCompletionSource<> source;
    std::vector<Failure> flat;
    bool resumed = false;
    auto waiter = [&]() -> Routine {
        // Awaiting a faulted task doesn't throw; it hands back the finished task, and the routine
        // has to ask for the fault itself.
        auto done = co_await source.GetTask();
        resumed = true;
        if (done.IsFaulted()) flat = done.Exception()->Flatten();
    };
    probe->StartRoutine(waiter());
    scene.Tick(1.0 / 60);
    EXPECT_FALSE(resumed);
    // Flatten returns just the two nested failures in their order. The outer one, which has no
    // code of its own, is not in the list, hence size 2.
    Failure outer{std::nullopt, "outer", {Failure::WithCode(14, "not found"), Failure::WithCode(12, "wrong")}};
    source.SetFailure(outer);
    EXPECT_FALSE(source.SetResult()) << "a finished task does not change";
    scene.Tick(1.0 / 60);
    ASSERT_TRUE(resumed);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].Code, 14);
    EXPECT_EQ(flat[1].Code, 12);
    EXPECT_TRUE(Task<>::Canceled().IsCanceled());
}

TEST(Routines, TheNextWakeIsTheNearestTimerOrTheNextFrame) {
    Scene scene;
    auto* probe = scene.Root().CreateChild("probe")->AddComponent<Probe>();
    EXPECT_FALSE(scene.SecondsUntilRoutineWake().has_value());
    bool never = false;
    auto waitOn = [&]() -> Routine {
        auto predicate = Until([&] { return never; });
        co_await predicate;
    };
    probe->StartRoutine(waitOn());
    EXPECT_FALSE(scene.SecondsUntilRoutineWake().has_value()) << "a predicate only moves after something else ran a frame";
    auto timer = [](double s) -> Routine { co_await Wait(s); };
    probe->StartRoutine(timer(2.0));
    probe->StartRoutine(timer(0.5));
    ASSERT_TRUE(scene.SecondsUntilRoutineWake().has_value());
    EXPECT_NEAR(*scene.SecondsUntilRoutineWake(), 0.5, 1e-9);
    // The wake time is in wall-clock seconds: 0.5 s of scaled time at scale 0.5 takes 0.5 / 0.5 =
    // 1.0 s.
    scene.SetTimeScale(0.5);
    EXPECT_NEAR(*scene.SecondsUntilRoutineWake(), 1.0, 1e-9) << "scaled time runs slower than the wall clock";
    auto frame = []() -> Routine { co_await NextFrame(); };
    // A routine waiting for the next frame beats the pending timers, so the answer drops to zero.
    probe->StartRoutine(frame());
    EXPECT_EQ(*scene.SecondsUntilRoutineWake(), 0.0);
}

TEST(Tasks, APendingTaskIsFreedWithItsContinuationsAndAFinishedOneLivesUntilTheyRan) {
    // A weak pointer watches the task state without keeping it alive, so it expires only if the
    // continuation and the source have both let go.
    std::weak_ptr<TaskState<NoValue>> plain;
    {
        Scene scene;
        TaskCompletionSource<> source;
        source.GetTask().ContinueWith([](Task<>) {});
        plain = source.GetTask().State();
    }
    EXPECT_TRUE(plain.expired()) << "a task that never finished is freed when nothing holds it";

    Scene scene;
    bool ran = false;
    {
        TaskCompletionSource<int> source;
        source.GetTask().ContinueWith([&](Task<int> t) { ran = t.Result() == 3; });
        source.SetResult(3);
    } // the producer is gone before the continuation runs
    scene.Tick(1.0 / 60);
    EXPECT_TRUE(ran);
}
