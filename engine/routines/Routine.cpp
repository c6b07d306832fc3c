#include "engine/routines/Routine.h"

#include <exception>
#include <string>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("A routine failed: ") + e.what());
    } catch (...) {
        Debug::LogError("A routine failed with an unknown error");
    }
}

void WaitAwaiter::await_suspend(Routine::Handle handle) const {
    auto& c = handle.promise().condition;
    c.kind = WaitCondition::Kind::Time;
    c.wakeAt = Time::Now() + seconds;
}

void NextFrameAwaiter::await_suspend(Routine::Handle handle) const {
    auto& c = handle.promise().condition;
    c.kind = WaitCondition::Kind::NextFrame;
    c.frameSet = Time::FrameCount();
}

void UntilAwaiter::await_suspend(Routine::Handle handle) {
    auto& c = handle.promise().condition;
    c.kind = WaitCondition::Kind::Predicate;
    c.predicate = std::move(predicate);
}

} // namespace engine
