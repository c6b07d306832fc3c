#include "app/Managers/LoadingManager.h"


#include <algorithm>

#include "app/Managers/AdsManager.h"
#include "app/Managers/ILoadingScreen.h"
#include "engine/core/RunLocal.h"
#include "platform/host/Memory.h"

namespace {

// The queue's state belongs to the run: reset when the scene ends.
struct QueueState {
    std::vector<std::shared_ptr<LoadingData>> queue;
    engine::RoutineHandle routine = 0;
};

ILoadingScreen& LoadingScreen() { return RunService<ILoadingScreen>::Current(); }

QueueState& Q() {
    static engine::RunLocal<QueueState> state;
    return state.Get();
}

} // namespace

const std::vector<std::shared_ptr<LoadingData>>& LoadingManager::Queue() { return Q().queue; }

bool LoadingManager::IsLoading() { return !Q().queue.empty(); }

void LoadingManager::AddLoading(ILoadable* load) {
    if (!load || load == static_cast<ILoadable*>(Instance())) return;
    auto job = std::make_shared<LoadingData>();
    job->LoadingName = load->LoadableName();
    job->LoadingAction.AddListener([load] { load->Initialize(); });
    std::weak_ptr<LoadingData> weak = job;
    load->OnInitialized().AddListener([weak] {
        if (auto j = weak.lock()) j->LoadingCallback();
    });
    Q().queue.push_back(std::move(job));
}

void LoadingManager::AddLoading(std::string loadingName, std::function<void()> action) {
    auto job = std::make_shared<LoadingData>();
    job->LoadingName = std::move(loadingName);
    if (action) job->LoadingAction.AddListener(std::move(action));
    job->Loaded = true;
    Q().queue.push_back(std::move(job));
}

void LoadingManager::AddLoading(std::string loadingName, std::function<void()> action, engine::ListenerList<>& onActionCompleted) {
    auto job = std::make_shared<LoadingData>();
    job->LoadingName = std::move(loadingName);
    if (action) job->LoadingAction.AddListener(std::move(action));
    std::weak_ptr<LoadingData> weak = job;
    onActionCompleted.AddListener([weak] {
        if (auto j = weak.lock()) j->LoadingCallback();
    });
    Q().queue.push_back(std::move(job));
}

void LoadingManager::StartLoading(std::function<void()> onLoadingCompleted) {
    auto* self = Instance();
    if (!self) return;
    if (onLoadingCompleted) self->_onLoadingCompleted.AddListener(std::move(onLoadingCompleted));
    auto& q = Q();
    if (q.routine != 0) {
        engine::Debug::LogWarning("Loading progress still running");
        return;
    }
    if (auto* ads = AdsManager::Instance()) ads->ShowAds("Loading Ads");
    // Marks the pass as running before the panel's fade, so a second call
    // during the fade joins this pass.
    q.routine = static_cast<engine::RoutineHandle>(-1);
    auto start = [self] {
        auto& state = Q();
        auto handle = self->StartRoutine(self->LoadingRoutine());
        if (state.routine == static_cast<engine::RoutineHandle>(-1)) state.routine = handle;
    };
    LoadingScreen().Show(start);
}

engine::Routine LoadingManager::LoadingRoutine() {
    auto& q = Q();
    for (std::size_t i = 0; i < q.queue.size(); ++i) {
        auto job = q.queue[i];
        if (!job->LoadingAction.Empty()) job->LoadingAction.Invoke();
        auto loaded = engine::Until([job] { return job->Loaded; });
        co_await loaded;
        LoadingScreen().SetProgress(static_cast<float>(i) / static_cast<float>(q.queue.size()));
    }
    LoadingScreen().SetProgress(1.0f);
    // The loading screen still covers the display: the one point where memory
    // no longer in use goes back to the system.
    for (auto& job : q.queue) job->LoadingAction.RemoveAllListeners();
    platform::Memory::ReturnFreeMemory();
    q.routine = 0;
    std::size_t ran = q.queue.size();
    LoadingScreen().Hide([this, ran] { CompleteLoading(ran); });
}

void LoadingManager::CompleteLoading(std::size_t jobsRun) {
    if (auto* ads = AdsManager::Instance()) ads->CloseAds(AdTypeEnum::Banner);
    if (!_onLoadingCompleted.Empty()) {
        auto actions = _onLoadingCompleted;
        _onLoadingCompleted.RemoveAllListeners();
        actions.Invoke();
    }
    // Only the jobs of the finished pass leave the queue: jobs that a
    // completion action queued for a new pass stay.
    auto& q = Q();
    q.queue.erase(q.queue.begin(), q.queue.begin() + static_cast<std::ptrdiff_t>(std::min(jobsRun, q.queue.size())));
    // Jobs appended while the loading screen faded out came too late for the
    // finished pass and no completion action started one for them: they get
    // a pass of their own instead of waiting in the queue.
    if (!q.queue.empty() && q.routine == 0) StartLoading(nullptr);
}
