/*
 * Runs the frame loop and holds what spans objects: hooks, posted work, routines, pending Awake
 * calls and the destroy queue. Tick fixes the order of a frame, and work queued by callbacks is
 * picked up from lists that are moved out or walked by index, so callbacks may add to them.
 * Components are followed through Refs across user code, which may destroy them. Routines are
 * coroutine frames owned by the routine list, and finished entries stay there until StepRoutines
 * removes them. Objects destroyed during a frame are marked at once and freed at its end.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <cassert>
#include <exception>

#include "engine/log/Debug.h"
#include "engine/tasks/Task.h"

namespace engine {

namespace {
// Each scene remembers the one it replaced and restores it on destruction, so nested scenes must
// be destroyed in reverse order of creation.
Scene* g_current = nullptr;
}

Scene* Scene::Current() { return g_current; }

namespace {
std::vector<std::function<void()>>& RunResetHooks() {
    // Built on first call, so a static object in another source file can register a hook during
    // its own initialization.
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
} // namespace

void Scene::AddRunResetHook(std::function<void()> reset) { RunResetHooks().push_back(std::move(reset)); }

void PostToMainThread(std::function<void()> work) {
    if (auto* scene = Scene::Current()) scene->Post(std::move(work));
    else Debug::LogError("A task finished with no scene to run its continuation");
}

Scene::Scene() : _root(std::make_unique<Object>("", this)), _previous(g_current) {
    g_current = this;
    // The root has no parent to resolve against, so its rectangle is written directly.
    _root->Rect().SetLaidOutRect({0, 0, _screenWidth, _screenHeight});
    _root->MarkLayoutDirty();
}

Scene::~Scene() {
    // Coroutine frames go first, while the objects their locals may refer to still exist. The
    // behaviours destroyed with the root then search an empty routine list.
    for (auto& r : _routines)
        if (r.handle) r.handle.destroy();
    _routines.clear();
    _root.reset();
    _posted.clear();
    // Restored only after the tree is gone, so destructors still find this scene through Current.
    g_current = _previous;
    for (auto& reset : RunResetHooks()) reset();
}

void Scene::SetScreenSize(float width, float height) {
    _screenWidth = width;
    _screenHeight = height;
    _root->Rect().SetLaidOutRect({0, 0, width, height});
    _root->MarkLayoutDirty();
}

void Scene::RecordLayoutChange(Object& changed) { _layoutChanges.emplace_back(&changed); }

void Scene::RecordContentMoved(Object& content) {
    _movedContents.emplace_back(&content);
    ++_treeVersion;
}

std::vector<Ref<Object>> Scene::TakeLayoutChanges() {
    auto changes = std::move(_layoutChanges);
    _layoutChanges.clear();
    // Clearing the marks lets an object that changes again after this call be recorded anew.
    for (auto& changed : changes)
        if (Object* o = changed.Get()) o->_layoutMarked = false;
    return changes;
}

std::vector<Ref<Object>> Scene::TakeMovedContents() {
    auto moved = std::move(_movedContents);
    _movedContents.clear();
    return moved;
}

// --- frame loop --------------------------------------------------------------

void Scene::Tick(double deltaSeconds) {
    // While set, QueueDestroy leaves the freeing to FlushDestroyed at the end of the tick.
    _inFrame = true;
    ++_frameCount;
    // A delta of 0.02 at a time scale of 0.5 advances the scaled time by 0.01 and the unscaled
    // time by 0.02.
    _deltaTime = deltaSeconds * _timeScale;
    _time += _deltaTime;
    _unscaledTime += deltaSeconds;

    RunHooks(FrameStage::Input);
    RunHooks(FrameStage::Pump);
    RunContinuations();
    RunUpdates(false);
    // Routines run between Update and LateUpdate, so LateUpdate and the layout stage see what they
    // changed.
    StepRoutines();
    RunUpdates(true);
    RunHooks(FrameStage::Layout);
    RunHooks(FrameStage::Render);
    FlushDestroyed();
    _inFrame = false;
}

Scene::HookId Scene::AddHook(FrameStage stage, std::function<void()> hook) {
    _hooks.push_back({++_nextHookId, stage, std::move(hook)});
    return _nextHookId;
}

void Scene::RemoveHook(HookId id) {
    std::erase_if(_hooks, [id](const Hook& h) { return h.id == id; });
    // Hooks and holds draw their ids from one counter, so an id matches in at most one of the two
    // lists.
    std::erase_if(_holds, [id](const auto& h) { return h.first == id; });
}

Scene::HookId Scene::AddRealTimeHold(std::function<bool()> hold) {
    _holds.emplace_back(++_nextHookId, std::move(hold));
    return _nextHookId;
}

bool Scene::NeedsRealTime() const {
    return std::any_of(_holds.begin(), _holds.end(), [](const auto& h) { return h.second(); });
}

void Scene::RunHooks(FrameStage stage) {
    // Hooks may add or remove hooks; run over the ids present now.
    std::vector<HookId> ids;
    for (auto& h : _hooks)
        if (h.stage == stage) ids.push_back(h.id);
    for (auto id : ids) {
        auto it = std::find_if(_hooks.begin(), _hooks.end(), [id](const Hook& h) { return h.id == id; });
        // An earlier hook of this stage has removed it.
        if (it == _hooks.end()) continue;
        auto fn = it->fn; // the hook may remove itself
        fn();
    }
}

void Scene::Post(std::function<void()> work) { _posted.push_back(std::move(work)); }

void Scene::RunContinuations() {
    // Moved out first, so work posted by a continuation waits for the next call. Each is guarded
    // separately, so one that throws a standard exception does not stop the rest.
    auto work = std::move(_posted);
    _posted.clear();
    for (auto& fn : work) {
        try {
            fn();
        } catch (const std::exception& e) {
            Debug::LogError(std::string("A task continuation failed: ") + e.what());
        }
    }
}

void Scene::RunUpdates(bool late) {
    _updateBuffer.clear();
    std::vector<Component*> components;
    _root->GetComponentsInChildren(components, false);
    _updateBuffer.reserve(components.size());
    // Refs are taken because any update may destroy components later in the list.
    for (auto* c : components) _updateBuffer.emplace_back(c);
    for (auto& ref : _updateBuffer) {
        Component* c = ref.Get();
        if (!c || !c->_awoken || c->GetObject()->IsDestroyed() || !c->IsActive()) continue;
        if (!late) {
            if (!c->_started) {
                c->_started = true;
                c->Start();
                // Start may have destroyed or deactivated this component, in which case its Update
                // is skipped.
                if (!ref || !c->IsActive()) continue;
            }
            c->Update();
        } else if (c->_started) {
            c->LateUpdate();
        }
    }
}

// --- routines ---------------------------------------------------------------

RoutineHandle Scene::StartRoutine(Behaviour* owner, Routine routine) {
    // Release hands over ownership of the frame, so a refused routine has to be destroyed here.
    auto handle = routine.Release();
    if (!handle) return 0;
    if (owner && (!owner->IsActive() || owner->GetObject()->IsDestroyed())) {
        Debug::LogWarning("A routine was not started because its object is inactive: " + owner->GetObject()->Path());
        handle.destroy();
        return 0;
    }
    _routines.push_back({++_nextRoutineId, handle, owner});
    // Copied before resuming, because the routine may start others and advance the counter.
    RoutineHandle id = _nextRoutineId;
    return ResumeRoutine(_routines.size() - 1) ? id : 0;
}

// Entries are only marked finished while the frame runs, never erased, so
// indices stay valid; StepRoutines compacts the list at its end.
bool Scene::ResumeRoutine(std::size_t index) {
    auto handle = _routines[index].handle;
    // Resumes can nest when a routine starts another, so the outer id is put back afterwards.
    RoutineHandle outer = _runningRoutine;
    _runningRoutine = _routines[index].id;
    handle.resume();
    _runningRoutine = outer;
    // Looked up again, because the resumed routine may have started others and made the vector
    // reallocate.
    auto& entry = _routines[index];
    if (handle.done() || entry.stopRequested) {
        entry.handle = {};
        entry.finished = true;
        handle.destroy();
        return false;
    }
    return true;
}

void Scene::StopRoutine(RoutineHandle handle) {
    if (handle == 0) return;
    for (auto& entry : _routines) {
        if (entry.id != handle || entry.finished) continue;
        // A coroutine may only be destroyed while suspended, so the running one is flagged and
        // ResumeRoutine destroys it once control returns.
        if (entry.id == _runningRoutine) {
            entry.stopRequested = true; // destroyed when it suspends
        } else {
            auto h = entry.handle;
            // The entry is closed before the frame is destroyed, since destructors of the
            // routine's locals may call back into the scene.
            entry.handle = {};
            entry.finished = true;
            h.destroy();
        }
        return;
    }
}

void Scene::StopRoutinesOf(const Behaviour* owner) {
    for (std::size_t i = 0; i < _routines.size(); ++i)
        if (_routines[i].owner == owner && !_routines[i].finished) StopRoutine(_routines[i].id);
}

std::size_t Scene::RoutineCount() const {
    return static_cast<std::size_t>(std::count_if(_routines.begin(), _routines.end(), [](const RoutineEntry& r) { return !r.finished; }));
}

// Gives real seconds: waking at 12 with the time at 10 and a scale of 0.5 yields 4. At scale 0 a
// timed wait counts as 1e9 seconds. Waits on predicates and tasks have no known time and are
// ignored, so the result is empty when there are no others.
std::optional<double> Scene::SecondsUntilRoutineWake() const {
    std::optional<double> nearest;
    for (auto& r : _routines) {
        if (r.finished || r.stopRequested) continue;
        const auto& c = r.handle.promise().Condition;
        double seconds;
        if (c.Awaits == WaitCondition::Kind::NextFrame) seconds = 0;
        else if (c.Awaits == WaitCondition::Kind::Time) seconds = _timeScale > 0 ? std::max(0.0, (c.WakeAt - _time) / _timeScale) : 1e9;
        else continue;
        if (!nearest || seconds < *nearest) nearest = seconds;
    }
    return nearest;
}

bool Scene::IsReady(const WaitCondition& c) const {
    switch (c.Awaits) {
    case WaitCondition::Kind::NextFrame: return _frameCount > c.FrameSet;
    // A tolerance keeps waits of whole frames from slipping a frame on rounding.
    case WaitCondition::Kind::Time: return _time + 1e-9 >= c.WakeAt;
    // A missing predicate never becomes ready, whereas a missing task below counts as done.
    case WaitCondition::Kind::Predicate: return c.Predicate && c.Predicate();
    case WaitCondition::Kind::Task: return !c.TaskState || c.TaskState->IsDone();
    }
    return true;
}

void Scene::StepRoutines() {
    // Routines started during this step wait for the next one.
    std::size_t count = _routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        auto& entry = _routines[i];
        if (entry.finished || entry.stopRequested || !IsReady(entry.handle.promise().Condition)) continue;
        ResumeRoutine(i);
    }
    // Erasing is left until after the loop because ResumeRoutine works with indices into this
    // list.
    std::erase_if(_routines, [](const RoutineEntry& r) { return r.finished; });
}

// --- objects -----------------------------------------------------------------

void Scene::OnComponentAttached(Component* component) {
    component->GetObject()->MarkLayoutDirty();
    // During construction Awake is put off until the outermost EndConstruction.
    if (_constructionDepth > 0) {
        _pendingAwake.emplace_back(component);
        return;
    }
    // On an inactive object Awake waits until OnActivated reaches the component.
    if (component->GetObject()->ActiveInHierarchy()) RunAwake(component);
}

void Scene::EndConstruction() {
    assert(_constructionDepth > 0);
    if (--_constructionDepth > 0) return;
    // Moved out because an Awake may open a construction of its own and fill the list again.
    auto pending = std::move(_pendingAwake);
    _pendingAwake.clear();
    for (auto& ref : pending)
        if (auto* c = ref.Get(); c && c->GetObject()->ActiveInHierarchy()) RunAwake(c);
}

void Scene::RunAwake(Component* component) {
    if (component->_awoken) return;
    component->_awoken = true;
    Ref<Component> alive(component);
    component->Awake();
    // Awake may destroy the component or deactivate its object, and then OnEnable must not run.
    if (alive && component->IsActive()) component->OnEnable();
}

void Scene::OnActivated(Object* object) {
    std::vector<Component*> components;
    object->GetComponentsInChildren(components, false);
    for (auto* c : components) {
        Ref<Component> alive(c);
        if (!c->_awoken) {
            if (_constructionDepth == 0) RunAwake(c);
        } else if (alive) {
            c->OnEnable();
        }
    }
    object->MarkLayoutDirty();
}

void Scene::QueueDestroy(Object* object) {
    if (!object || object->IsDestroyed() || object == _root.get()) return;
    std::vector<Behaviour*> behaviours;
    // Inactive behaviours are included, since the whole subtree is going away.
    object->GetComponentsInChildren(behaviours, true);
    for (auto* b : behaviours) StopRoutinesOf(b);
    std::vector<Object*> stack{object};
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        // Marks the whole subtree, so updates, Find and new routines pass it over although its
        // memory stays until the flush.
        o->_destroyed = true;
        for (auto& child : o->Children()) stack.push_back(child.get());
    }
    _destroyQueue.emplace_back(object);
    if (auto* parent = object->Parent()) parent->MarkLayoutDirty();
    if (!_inFrame) FlushDestroyed();
}

void Scene::FlushDestroyed() {
    // OnDestroy may queue further objects, so this repeats until the queue stays empty.
    while (!_destroyQueue.empty()) {
        auto queue = std::move(_destroyQueue);
        _destroyQueue.clear();
        for (auto& ref : queue)
            if (auto* o = ref.Get()) DestroyNow(o);
    }
}

void Scene::DestroyNow(Object* object) {
    std::vector<Component*> components;
    object->GetComponentsInChildren(components, true);
    // OnDestroy runs before detaching, so the hooks still see the object in its place in the tree.
    // Components that never had Awake get no OnDestroy.
    for (auto* c : components) {
        if (c->_awoken) c->OnDestroy();
    }
    // DetachChild returns the owning pointer, and resetting it frees the object with its children
    // and components.
    if (auto* parent = object->Parent()) parent->DetachChild(object).reset();
}

// --- Time ---------------------------------------------------------------------

double Time::Now() { return Scene::Current() ? Scene::Current()->Time() : 0; }
double Time::DeltaTime() { return Scene::Current() ? Scene::Current()->DeltaTime() : 0; }
// With no current scene the scale reads as 1, while the other getters give 0.
double Time::TimeScale() { return Scene::Current() ? Scene::Current()->TimeScale() : 1; }
void Time::SetTimeScale(double scale) {
    if (Scene::Current()) Scene::Current()->SetTimeScale(scale);
}
long long Time::FrameCount() { return Scene::Current() ? Scene::Current()->FrameCount() : 0; }

} // namespace engine
