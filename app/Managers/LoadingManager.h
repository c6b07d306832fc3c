#pragma once
// Runs a queue of loading jobs strictly one after another behind the loading
// screen. Jobs appended while a pass runs join that pass; when the last one is
// done the loading screen fades out and the completion actions run. Jobs
// appended during that fade run in a further pass of their own.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/Bases/Singleton.h"
#include "app/Managers/LoadingData.h"

class LoadingManager : public Singleton<LoadingManager> {
public:
    static constexpr std::string_view FullTypeName = "LoadingManager";

    static void AddLoading(ILoadable* load);
    static void AddLoading(std::string loadingName, std::function<void()> action);
    // The job's done-callback is appended to the caller's list; the caller
    // invokes that list when the work started by action is done.
    static void AddLoading(std::string loadingName, std::function<void()> action, engine::ListenerList<>& onActionCompleted);
    static void StartLoading(std::function<void()> onLoadingCompleted);
    static bool IsLoading();

    // The queue as it stands (tests and the debug view read it).
    static const std::vector<std::shared_ptr<LoadingData>>& Queue();

    void Initialize() override { Singleton::Initialize(); }

private:
    engine::Routine LoadingRoutine();
    void CompleteLoading(std::size_t jobsRun);

    engine::ListenerList<> _onLoadingCompleted;
};
