/*
 * Records what a suspending routine waits for in its promise, where the scheduler can read it, and
 * logs exceptions that escape a routine.
 */
#include "engine/routines/Routine.h"

#include <exception>
#include <string>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrows the exception being handled so that its type can be told apart; nothing leaves
        // this function.
        throw;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("A routine failed: ") + e.what());
    } catch (...) {
        Debug::LogError("A routine failed with an unknown error");
    }
}

void WaitAwaiter::await_suspend(Routine::Handle handle) const {
    auto& c = handle.promise().Condition;
    c.Awaits = WaitCondition::Kind::Time;
    c.WakeAt = Time::Now() + Seconds;
}

void NextFrameAwaiter::await_suspend(Routine::Handle handle) const {
    auto& c = handle.promise().Condition;
    c.Awaits = WaitCondition::Kind::NextFrame;
    c.FrameSet = Time::FrameCount();
}

void UntilAwaiter::await_suspend(Routine::Handle handle) {
    auto& c = handle.promise().Condition;
    c.Awaits = WaitCondition::Kind::Predicate;
    // Moved into the promise, so the awaiter's own predicate must not be called afterwards.
    c.Predicate = std::move(Predicate);
}

} // namespace engine
