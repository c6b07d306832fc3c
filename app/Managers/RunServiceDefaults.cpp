// The services that the floor of the app declares (app/Bases), supplied by
// the managers of the run. Each default asks the manager when it is used, so a
// manager is still made on first use as when the lower levels called it.

#include "app/Bases/IBusyCover.h"
#include "app/Bases/ICollectionServices.h"
#include "app/Bases/IRecordStore.h"
#include "app/Bases/IScreenLog.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseFunctionsManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/GuiManager.h"
#include "engine/log/Debug.h"
#include "firebase/analytics/AnalyticsClient.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

class GuiBusyCover final : public IBusyCover {
public:
    void ShowBusyCover(bool shown) override { GuiManager::ShowBusyPanel(shown); }
};

class GuiScreenLog final : public IScreenLog {
public:
    void DebugLog(std::string_view line) override {
        // The manager can be absent, and then the line goes to the engine log so that it is not
        // lost.
        if (auto* gui = GuiManager::Instance()) gui->DebugLog(line);
        else engine::Debug::Log(line);
    }
    // The answer follows the engine log's Info level, also when DebugLog would hand the line to
    // the GUI manager.
    bool WantsLines() const override { return engine::Debug::Wants(engine::LogLevel::Info); }
};

class ManagerCollectionServices final : public ICollectionServices {
public:
    std::optional<DatabaseReference> Root() override {
        auto* manager = FirebaseDatabaseManager::Instance();
        // An empty optional tells the caller that there is no database manager to take a reference
        // from.
        if (!manager) return std::nullopt;
        return manager->Reference;
    }

    void GenerateId(const std::string& className, std::function<void(const std::string&)> onIdGenerated) override {
        auto* functions = FirebaseFunctionsManager::Instance();
        if (!functions) {
            engine::Debug::LogError("GenerateId for " + className + ": the functions service is gone");
            return;
        }
        // The name is passed on as it stands: for "Cart" the argument text is "text=Cart". The
        // lambda holds copies of className and the callback, because the reply can arrive after
        // the caller's own strings are gone.
        functions->ExecuteFunction("GenerateId", "text=" + className, [className, onIdGenerated](const platform::HttpResponse& reply) {
            // A network failure is reported by its error text, a refused request by its number,
            // such as "status 500".
            if (!reply.IsSuccess())
                engine::Debug::LogError("GenerateId for " + className + " failed: " +
                                        (reply.NetworkFailed() ? reply.Error : "status " + std::to_string(reply.Status)));
            // Runs after a failed reply too, with whatever body came with it, so being called is
            // no proof that an id was made.
            if (onIdGenerated) onIdGenerated(reply.Body);
        });
    }

    void LogErrorEvent(std::string_view collection, const std::string& message) override {
        // Without a configured Firebase the event is dropped before the analytics client is asked
        // for.
        if (!FirebaseServices::IsConfigured()) return;
        FirebaseServices::Analytics().LogEvent("Error", {{std::string(collection), message}});
    }
};

class ManagerRecordStore final : public IRecordStore {
public:
    void SaveRecord(const std::string& className, const std::string& id, std::string json, OnWriteCompleted onSaveCompleted) override {
        auto* database = FirebaseDatabaseManager::Instance();
        if (!database) {
            // The caller still gets a completion, as a failed task. It runs at once, before
            // SaveRecord returns, so the caller must be ready for that order.
            if (onSaveCompleted) onSaveCompleted(engine::Task<>::FromFailure(engine::Failure::Plain("the database service has ended")));
            return;
        }
        database->SaveRecord(className, id, std::move(json), std::move(onSaveCompleted));
    }

    void LoadRecord(const std::string& className, const std::string& id, OnReadCompleted onLoadCompleted,
                    OnDataChanged onDataChanged) override {
        if (auto* database = FirebaseDatabaseManager::Instance())
            database->LoadRecord(className, id, std::move(onLoadCompleted), std::move(onDataChanged));
    }
};

} // namespace

IBusyCover& IBusyCover::Default() {
    // Made on the first call and kept until the process ends. The object has no fields and looks
    // its manager up in each call, so one can serve run after run; the other defaults below work
    // the same way. Give none of them a field that holds a manager, or it could point into an
    // ended run.
    static GuiBusyCover cover;
    return cover;
}

IScreenLog& IScreenLog::Default() {
    static GuiScreenLog log;
    return log;
}

ICollectionServices& ICollectionServices::Default() {
    static ManagerCollectionServices services;
    return services;
}

IRecordStore& IRecordStore::Default() {
    static ManagerRecordStore store;
    return store;
}
