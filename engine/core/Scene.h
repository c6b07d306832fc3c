#pragma once
// One run of the app: the object tree, the clock, the routine scheduler and
// the queue of task continuations, driven one frame at a time by Tick:
//   input hooks -> pump hooks (HTTP) -> task continuations -> Update ->
//   routines -> LateUpdate -> layout hooks -> end-of-frame (destroy).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routines/Routine.h"

namespace engine {

enum class FrameStage { Input, Pump, Layout, Render };

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene of this run; nothing when none exists.
    static Scene* Current();
    // Shared state that belongs to one run (single instances, ...) registers
    // a reset here; every ending scene runs them, so nothing leaks into the next run.
    static void AddRunResetHook(std::function<void()> reset);

    // The unnamed root; its children are the top-level objects.
    Object& Root() { return *_root; }
    // Object by path from the root ("Panel Parent/LoginPanel").
    Object* Find(std::string_view path) const { return _root->Find(path); }
    void SetScreenSize(float width, float height);
    float ScreenWidth() const { return _screenWidth; }
    float ScreenHeight() const { return _screenHeight; }

    // --- the frame loop ---
    void Tick(double deltaSeconds);
    bool InFrame() const { return _inFrame; }
    long long FrameCount() const { return _frameCount; }
    double Time() const { return _time; }            // scaled seconds since start
    double UnscaledTime() const { return _unscaledTime; }
    double DeltaTime() const { return _deltaTime; }  // scaled
    double TimeScale() const { return _timeScale; }
    void SetTimeScale(double scale) { _timeScale = scale; }

    using HookId = std::uint64_t;
    HookId AddHook(FrameStage stage, std::function<void()> hook);
    void RemoveHook(HookId id);
    // While any hold answers true (a request is outstanding) the headless
    // runner keeps real time instead of running as fast as it can.
    HookId AddRealTimeHold(std::function<bool()> hold);
    bool NeedsRealTime() const;

    // Work for the task-continuation step; work posted during that step runs
    // in the next frame.
    void Post(std::function<void()> work);
    std::size_t PendingPosts() const { return _posted.size(); }

    // --- objects ---
    // Builds objects without running creation hooks until the outermost
    // construction ends, so templates can wire fields first.
    void BeginConstruction() { ++_constructionDepth; }
    void EndConstruction();
    void QueueDestroy(Object* object);
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        _root->GetComponentsInChildren(out, true);
        return out;
    }
    // --- layout dirtiness, read by the layout pass ---
    // Objects whose layout changed (Object::MarkLayoutDirty records them once).
    void RecordLayoutChange(Object& changed);
    // A scroll view's content that only moved: its translation is placed again.
    void RecordContentMoved(Object& content);
    bool LayoutDirty() const { return !_layoutChanges.empty() || !_movedContents.empty(); }
    // Hands the records to the layout pass and forgets them.
    std::vector<Ref<Object>> TakeLayoutChanges();
    std::vector<Ref<Object>> TakeMovedContents();
    // Grows whenever a translation or a parent changes, so the world
    // positions objects keep know they are stale.
    std::uint64_t TranslationVersion() const { return _translationVersion; }
    void TranslationsChanged() {
        ++_translationVersion;
        ++_treeVersion;
    }
    // Grows whenever the tree or a drawable changes (the window redraws then).
    std::uint64_t TreeVersion() const { return _treeVersion; }
    void Touch() { ++_treeVersion; }

    // --- routines ---
    RoutineHandle StartRoutine(Behaviour* owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(const Behaviour* owner);
    std::size_t RoutineCount() const;
    // Wall seconds until a waiting routine must be resumed by a frame: 0 when
    // one waits for the next frame, the nearest timer otherwise; nothing when
    // no routine waits on time (routines waiting on a predicate or a task only
    // move after something else has run a frame).
    std::optional<double> SecondsUntilRoutineWake() const;

    // Internal: components report their lifecycle here.
    void OnComponentAttached(Component* component);
    void OnActivated(Object* object);
    void RunAwake(Component* component);

private:
    struct RoutineEntry {
        RoutineHandle id;
        Routine::Handle handle;
        const Behaviour* owner;
        bool stopRequested = false;
        bool finished = false;
    };
    struct Hook {
        HookId id;
        FrameStage stage;
        std::function<void()> fn;
    };
    void RunHooks(FrameStage stage);
    void RunContinuations();
    void RunUpdates(bool late);
    void StepRoutines();
    bool ResumeRoutine(std::size_t index); // false when the routine is over
    bool IsReady(const WaitCondition& condition) const;
    void FlushDestroyed();
    void DestroyNow(Object* object);

    std::unique_ptr<Object> _root;
    float _screenWidth = 390, _screenHeight = 844;
    bool _inFrame = false;
    long long _frameCount = 0;
    double _time = 0, _unscaledTime = 0, _deltaTime = 0, _timeScale = 1;
    std::vector<Hook> _hooks;
    std::vector<std::pair<HookId, std::function<bool()>>> _holds;
    HookId _nextHookId = 0;
    std::vector<std::function<void()>> _posted;
    int _constructionDepth = 0;
    std::vector<Ref<Component>> _pendingAwake;
    std::vector<Ref<Object>> _destroyQueue;
    std::vector<RoutineEntry> _routines;
    RoutineHandle _nextRoutineId = 0;
    RoutineHandle _runningRoutine = 0;
    std::vector<Ref<Object>> _layoutChanges;
    std::vector<Ref<Object>> _movedContents;
    std::uint64_t _translationVersion = 1;
    std::uint64_t _treeVersion = 1;
    std::vector<Ref<Component>> _updateBuffer;
    Scene* _previous = nullptr;
};

// Scaled time of the current scene, the way game scripts read it.
struct Time {
    static double Now();
    static double DeltaTime();
    static double TimeScale();
    static void SetTimeScale(double scale);
    static long long FrameCount();
};

} // namespace engine
