/*
 * Puts the backend services on the loading pass and turns the outcome of a backend task into log
 * lines. LogTaskOutcome chooses the line and the return value from the status alone; for a faulted
 * task it passes each flattened failure through FailureLine, which names the code and appends
 * FailureText. Task lines leave through WriteLine, so the static methods also log while no manager
 * is ready.
 */
#include "app/Managers/FirebaseManager.h"

#include <string>

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseFunctionsManager.h"
#include "app/Managers/FirebaseMessagingManager.h"
#include "app/Managers/FirebaseRemoteConfigManager.h"
#include "app/Managers/FirebaseStorageManager.h"
#include "app/Managers/LoadingManager.h"
#include "app/Records/AuthErrorEnum.h"

namespace {

void WriteLine(std::string_view line) {
    // InstanceReady is asked before Instance is used; the other branch builds the bracketed type
    // name itself.
    if (FirebaseManager::InstanceReady()) FirebaseManager::Instance()->DebugLog(line);
    else engine::Debug::Log("[" + std::string(ShortTypeName(FirebaseManager::FullTypeName)) + "] " + std::string(line));
}

// The failure as the log shows it: its kind with the code, then its message.
std::string FailureText(const engine::Failure& failure) {
    std::string text = "BackendFailure";
    // Code 17 with message "m" gives "BackendFailure (code 17): m"; without a code it is
    // "BackendFailure: m".
    if (failure.Code) text += " (code " + std::to_string(*failure.Code) + ")";
    return text + ": " + failure.Message;
}

} // namespace

void FirebaseManager::Initialize() {
    DebugLog("Initialize Firebase");
    LoadingManager::AddLoading(FirebaseStorageManager::Instance());
    LoadingManager::AddLoading(FirebaseDatabaseManager::Instance());
    LoadingManager::AddLoading(FirebaseAuthenticationManager::Instance());
    LoadingManager::AddLoading(FirebaseFunctionsManager::Instance());
    LoadingManager::AddLoading(FirebaseRemoteConfigManager::Instance());
    LoadingManager::AddLoading(FirebaseMessagingManager::Instance());
    // Ready here means the services are queued, not that they have finished loading.
    Singleton::Initialize();
}

std::string FirebaseManager::FailureLine(const engine::Failure& failure) {
    std::string name = "(no code)";
    if (failure.Code) {
        auto named = NameOfEnumValue(static_cast<AuthErrorEnum>(*failure.Code));
        // The cast accepts numbers the enumeration does not name; those give an empty result and
        // are printed as digits.
        name = named ? std::string(*named) : std::to_string(*failure.Code);
    }
    return "AuthError." + name + ": " + FailureText(failure);
}

bool FirebaseManager::LogTaskOutcome(engine::TaskStatus status, const engine::AggregateFailure* failures, std::string_view operation) {
    const std::string op(operation);
    switch (status) {
    case engine::TaskStatus::Canceled:
        WriteLine(op + " canceled.");
        return false;
    case engine::TaskStatus::Faulted:
        WriteLine(op + " encounted an error.");
        if (failures)
            for (const auto& failure : failures->Flatten()) WriteLine(FailureLine(failure));
        return false;
    case engine::TaskStatus::Completed:
        WriteLine(op + " completed");
        return true;
    case engine::TaskStatus::Pending:
        // A pending task shares the false of a failed one, so the result alone does not tell them
        // apart.
        break;
    }
    return false;
}
