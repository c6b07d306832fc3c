#pragma once
// The result of an asynchronous call: it finishes Completed (with a value),
// Faulted (with failures carrying backend error codes) or Canceled.
// Continuations always run on the main thread in a later step of the frame
// loop, never inline.

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/routines/Routine.h"
#include "engine/tasks/Failure.h"

namespace engine {

// Queues work for the task-continuation step of the current scene's frame loop.
void PostToMainThread(std::function<void()> work);

enum class TaskStatus { Pending, Completed, Faulted, Canceled };

// A pending task's continuations hold it only weakly, so a task that never
// finishes (its run ended first) is freed; once it finishes, each posted
// continuation holds it until it has run.
class TaskStateBase : public std::enable_shared_from_this<TaskStateBase> {
public:
    virtual ~TaskStateBase() = default;
    TaskStatus Status = TaskStatus::Pending;
    AggregateFailure Failures;
    bool IsDone() const { return Status != TaskStatus::Pending; }

    void AddContinuation(std::function<void()> fn) {
        if (IsDone()) PostToMainThread([self = shared_from_this(), fn = std::move(fn)] { fn(); });
        else _continuations.push_back(std::move(fn));
    }
    // Moves the state to its final status and schedules the continuations.
    bool Finish(TaskStatus status) {
        if (IsDone()) return false;
        Status = status;
        auto continuations = std::move(_continuations);
        _continuations.clear();
        if (!continuations.empty()) {
            auto self = shared_from_this();
            for (auto& fn : continuations) PostToMainThread([self, fn = std::move(fn)] { fn(); });
        }
        return true;
    }

private:
    std::vector<std::function<void()>> _continuations;
};

struct NoValue {};

template <class T>
class TaskState : public TaskStateBase {
public:
    std::optional<T> Value;
};

template <class T = void>
class Task {
public:
    using ValueType = std::conditional_t<std::is_void_v<T>, NoValue, T>;

    Task() : _state(std::make_shared<TaskState<ValueType>>()) {}
    explicit Task(std::shared_ptr<TaskState<ValueType>> state) : _state(std::move(state)) {}

    TaskStatus Status() const { return _state->Status; }
    bool IsCompleted() const { return _state->IsDone(); } // finished in any way
    bool IsCompletedSuccessfully() const { return _state->Status == TaskStatus::Completed; }
    bool IsFaulted() const { return _state->Status == TaskStatus::Faulted; }
    bool IsCanceled() const { return _state->Status == TaskStatus::Canceled; }
    // The failures of a faulted task; nothing otherwise.
    const AggregateFailure* Exception() const { return IsFaulted() ? &_state->Failures : nullptr; }

    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    const U& Result() const { return *_state->Value; }

    // fn(Task<T>) runs on the main thread in a later frame step.
    template <class F>
    void ContinueWith(F fn) const {
        std::weak_ptr<TaskState<ValueType>> weak = _state;
        _state->AddContinuation([weak, fn = std::move(fn)]() mutable {
            if (auto state = weak.lock()) fn(Task<T>(std::move(state)));
        });
    }

    // Lets a routine `co_await` the task; resumes once it has finished.
    struct Awaiter {
        std::shared_ptr<TaskState<ValueType>> State;
        bool await_ready() const noexcept { return State->IsDone(); }
        void await_suspend(Routine::Handle handle) const {
            auto& c = handle.promise().Condition;
            c.Awaits = WaitCondition::Kind::Task;
            c.TaskState = State;
        }
        Task<T> await_resume() const { return Task<T>(State); }
    };
    Awaiter operator co_await() const { return Awaiter{_state}; }

    const std::shared_ptr<TaskState<ValueType>>& State() const { return _state; }

    static Task FromFailure(Failure failure) {
        Task t;
        t._state->Failures.Inner.push_back(std::move(failure));
        t._state->Finish(TaskStatus::Faulted);
        return t;
    }
    static Task Canceled() {
        Task t;
        t._state->Finish(TaskStatus::Canceled);
        return t;
    }

private:
    std::shared_ptr<TaskState<ValueType>> _state;
};

// The producing side of a task.
template <class T = void>
class TaskCompletionSource {
public:
    using ValueType = typename Task<T>::ValueType;

    Task<T> GetTask() const { return _task; }
    bool IsDone() const { return _task.IsCompleted(); }

    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    bool SetResult(U value) {
        if (_task.IsCompleted()) return false;
        _task.State()->Value = std::move(value);
        return _task.State()->Finish(TaskStatus::Completed);
    }
    template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
    bool SetResult() {
        if (_task.IsCompleted()) return false;
        _task.State()->Value = NoValue{};
        return _task.State()->Finish(TaskStatus::Completed);
    }
    bool SetFailure(Failure failure) {
        if (_task.IsCompleted()) return false;
        _task.State()->Failures.Inner.push_back(std::move(failure));
        return _task.State()->Finish(TaskStatus::Faulted);
    }
    bool SetFailures(AggregateFailure failures) {
        if (_task.IsCompleted()) return false;
        _task.State()->Failures = std::move(failures);
        return _task.State()->Finish(TaskStatus::Faulted);
    }
    bool SetCanceled() { return _task.State()->Finish(TaskStatus::Canceled); }

private:
    Task<T> _task;
};

template <class T>
Task<T> TaskFromResult(T value) {
    TaskCompletionSource<T> source;
    source.SetResult(std::move(value));
    return source.GetTask();
}
inline Task<> CompletedTask() {
    TaskCompletionSource<> source;
    source.SetResult();
    return source.GetTask();
}

} // namespace engine
