#pragma once
// Routines: resumable functions driven by the frame loop, written as C++20
// coroutines. Inside a routine:
//   co_await engine::Wait(0.05);          // scaled seconds
//   co_await engine::NextFrame();
//   auto loaded = engine::Until([job] { return job->Loaded; });
//   co_await loaded;                      // resumes once the predicate holds
//   auto done = co_await someTask;        // resumes when the task has finished
//
// The awaiter of Until is named before it is awaited: with GCC 12 a lambda
// written inside a co_await expression is destroyed twice, so its captured
// values are released twice. Never write co_await engine::Until([...] {...}).

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class TaskStateBase;

// What a suspended routine waits for before the scheduler resumes it.
struct WaitCondition {
    enum class Kind { NextFrame, Time, Predicate, Task } Awaits = Kind::NextFrame;
    long long FrameSet = 0;                         // NextFrame: resume in a later frame
    double WakeAt = 0;                              // Time: scene time (scaled seconds)
    std::function<bool()> Predicate;                // Predicate
    std::shared_ptr<const TaskStateBase> TaskState; // Task
};

class Routine {
public:
    struct promise_type {
        WaitCondition Condition;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (_handle) _handle.destroy();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (_handle) _handle.destroy();
    }
    Handle Release() { return std::exchange(_handle, {}); }

private:
    explicit Routine(Handle handle) : _handle(handle) {}
    Handle _handle;
};

// --- awaitables -------------------------------------------------------------

struct WaitAwaiter {
    double Seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const;
    void await_resume() const noexcept {}
};
inline WaitAwaiter Wait(double seconds) { return {seconds}; }

struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const;
    void await_resume() const noexcept {}
};
inline NextFrameAwaiter NextFrame() { return {}; }

struct UntilAwaiter {
    std::function<bool()> Predicate;
    bool await_ready() const { return Predicate(); }
    void await_suspend(Routine::Handle handle);
    void await_resume() const noexcept {}
};
inline UntilAwaiter Until(std::function<bool()> predicate) { return {std::move(predicate)}; }

} // namespace engine
