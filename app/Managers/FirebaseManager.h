#pragma once
// Brings up the backend services: queues them, in their fixed order, behind
// everything already waiting in the loading pass. Also the one place that
// classifies a finished backend task and writes the matching lines.

#include <string_view>

#include "app/Bases/Singleton.h"
#include "engine/tasks/Task.h"

class FirebaseManager : public Singleton<FirebaseManager> {
public:
    static constexpr std::string_view FullTypeName = "FirebaseManager";

    // Queues storage, database, authentication, functions, remote
    // configuration and messaging, then reports ready.
    void Initialize() override;

    // True only for a task that completed successfully. Writes
    // operation + " canceled.", or operation + " encounted an error." followed
    // by one "AuthError.<name>: <failure>" line per flattened failure, or
    // operation + " completed"; a task still running writes nothing.
    template <class T>
    static bool LogTaskCompletion(const engine::Task<T>& task, std::string_view operation) {
        return LogTaskOutcome(task.Status(), task.Exception(), operation);
    }
    static bool LogTaskOutcome(engine::TaskStatus status, const engine::AggregateFailure* failures, std::string_view operation);

    // The line written for one failure: "AuthError." + the code's name in the
    // authentication error enumeration (its number when unnamed, "(no code)"
    // without one) + ": " + the failure's text.
    static std::string FailureLine(const engine::Failure& failure);
};
