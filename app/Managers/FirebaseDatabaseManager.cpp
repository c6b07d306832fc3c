/*
 * Keeps the run's collections and record listeners in one lazily built holder, and moves single
 * records to and from the realtime database. Saves, removals and reads follow one path: class name
 * and id become a child reference, the backend task starts, and its continuation logs a failure
 * before the caller's callback runs. The collections live outside the manager object, so the
 * static accessors work before Initialize, whereas record access needs the root reference set
 * there. A run reset drops the whole holder, and the next access builds a new one.
 */
#include "app/Managers/FirebaseDatabaseManager.h"

#include <memory>
#include <vector>

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/LoadingManager.h"
#include "firebase/FirebaseError.h"
#include "firebase/database/DatabaseClient.h"


namespace {

// What belongs to the run: the four collections (in the order they are made)
// and the change listeners of single records, which are never removed.
struct RunState {
    std::unique_ptr<ShopItemDatabase> shopItems = std::make_unique<ShopItemDatabase>();
    std::unique_ptr<OrderDatabase> orders = std::make_unique<OrderDatabase>();
    std::unique_ptr<CartItemDatabase> carts = std::make_unique<CartItemDatabase>();
    std::unique_ptr<MessageDatabase> messages = std::make_unique<MessageDatabase>();
    std::vector<std::shared_ptr<firebase::database::NodeListener>> recordListeners;
};

// The hook is registered once, on the first call, while the state behind it can be built and reset
// repeatedly. The pointer may be empty; Run() is the accessor that fills it.
std::unique_ptr<RunState>& Holder() {
    static std::unique_ptr<RunState> state;
    static bool registered = [] {
        engine::Scene::AddRunResetHook([] {
            // The lookup goes first, so no cart or order line can ask for an article while the
            // catalogue is being destroyed.
            CartItemData::SetCatalogueLookup(nullptr);
            state.reset();
        });
        return true;
    }();
    (void)registered;
    return state;
}

RunState& Run() {
    auto& holder = Holder();
    if (!holder) {
        holder = std::make_unique<RunState>();
        // Cart and order lines find their articles in this run's catalogue.
        CartItemData::SetCatalogueLookup([](const std::string& itemId) -> std::shared_ptr<ShopItemData> {
            // Asks Holder() and not Run(): a lookup without a current run yields null instead of
            // building new collections.
            auto& state = Holder();
            return state ? state->shopItems->GetItemById(itemId) : nullptr;
        });
    }
    return *holder;
}

void LogFailedTask(const std::string& what, const engine::Task<>& task) {
    // Cancellation is told apart from a fault before Exception() is dereferenced.
    if (task.IsCompletedSuccessfully()) return;
    engine::Debug::LogError("[FirebaseDatabaseManager] " + what + " " +
                            (task.IsCanceled() ? std::string("was cancelled") : "failed: " + task.Exception()->Message()));
}

// The callback hears a refused address in a later frame, as it would hear the backend.
void RefuseAddress(const std::string& what, const std::string& className, const std::string& id,
                   FirebaseDatabaseManager::OnWriteCompleted callback) {
    // For what "saved", class X and id "a/b" the text reads: "a/b" is no record id of X; nothing
    // was saved.
    auto refused = engine::Task<>::FromFailure(firebase::MakeFailure(
        firebase::ErrorCode::Failure, "\"" + id + "\" is no record id of " + className + "; nothing was " + what));
    LogFailedTask(what + " " + className + "/" + id, refused);
    refused.ContinueWith([callback = std::move(callback)](engine::Task<> task) {
        if (callback) callback(task);
    });
}

} // namespace

ShopItemDatabase& FirebaseDatabaseManager::ShopItemDatabase() { return *Run().shopItems; }
OrderDatabase& FirebaseDatabaseManager::OrderDatabase() { return *Run().orders; }
CartItemDatabase& FirebaseDatabaseManager::CartItemDatabase() { return *Run().carts; }
MessageDatabase& FirebaseDatabaseManager::MessageDatabase() { return *Run().messages; }

void FirebaseDatabaseManager::Initialize() {
    Run();
    Reference.emplace(FirebaseServices::Database());
    LoadingManager::AddLoading(&ShopItemDatabase());
    Singleton::Initialize();
}

void FirebaseDatabaseManager::LoadUserData(std::function<void()> onLoaded) {
    LoadingManager::AddLoading(&OrderDatabase());
    LoadingManager::AddLoading(&CartItemDatabase());
    LoadingManager::AddLoading(&MessageDatabase());
    LoadingManager::StartLoading(std::move(onLoaded));
}

std::optional<DatabaseReference> FirebaseDatabaseManager::RecordReference(const std::string& className, const std::string& id) const {
    // The id is checked before it becomes a path step, because a slash in it would address a
    // deeper node. The class name is used unchecked.
    if (!Reference || !IsValidRecordKey(id)) return std::nullopt;
    return Reference->Child(className).Child(id);
}

void FirebaseDatabaseManager::SaveRecord(const std::string& className, const std::string& id, std::string json,
                                         OnWriteCompleted onSaveCompleted) {
    // A save initialises on demand, which also queues the catalogue and reports ready.
    // RemoveRecord and LoadRecord do not, so a missing root ends in their branch for an empty
    // node.
    if (!Reference) Initialize();
    auto node = RecordReference(className, id);
    if (!node) {
        RefuseAddress("saved", className, id, std::move(onSaveCompleted));
        return;
    }
    const std::string path = node->Path();
    node->SetRawJsonValueAsync(std::move(json)).ContinueWith([path, onSaveCompleted = std::move(onSaveCompleted)](engine::Task<> write) {
        LogFailedTask("Saving " + path, write);
        if (onSaveCompleted) onSaveCompleted(write);
    });
}

void FirebaseDatabaseManager::RemoveRecord(const std::string& className, const std::string& id, OnWriteCompleted onRemoveCompleted) {
    auto node = RecordReference(className, id);
    if (!node) {
        RefuseAddress("removed", className, id, std::move(onRemoveCompleted));
        return;
    }
    const std::string path = node->Path();
    node->RemoveValueAsync().ContinueWith([path, onRemoveCompleted = std::move(onRemoveCompleted)](engine::Task<> removal) {
        LogFailedTask("Removing " + path, removal);
        if (onRemoveCompleted) onRemoveCompleted(removal);
    });
}

void FirebaseDatabaseManager::LoadRecord(const std::string& className, const std::string& id, OnReadCompleted onLoadCompleted,
                                         OnDataChanged onDataChanged) {
    auto* auth = FirebaseAuthenticationManager::Instance();
    // Neither callback is called on this exit, so a caller must not wait for one.
    if (!auth || !auth->User) return;
    auto node = RecordReference(className, id);
    DebugLog(std::string("Data reference ") + (node ? "Not Null" : "Null"));
    if (!node) {
        // Runs before LoadRecord returns, unlike the refusal of a write, which is reported later.
        if (onLoadCompleted) onLoadCompleted(nullptr);
        return;
    }
    if (onDataChanged) {
        auto listener = node->Listen();
        // A raw pointer, because a shared one captured in the listener's own callbacks would keep
        // it alive forever. It stays valid while recordListeners holds the listener.
        ChildEventSender sender = listener.get();
        listener->OnChildChanged.AddListener([onDataChanged, sender](const Snapshot& child) {
            onDataChanged(sender, ChildChangedEventArgs{child, {}});
        });
        // Failures arrive through the same callback as changes, with a snapshot built from the key
        // alone; the failure member tells them apart.
        listener->OnFailure.AddListener([onDataChanged, sender, key = node->Key()](const engine::Failure& failure) {
            onDataChanged(sender, ChildChangedEventArgs{Snapshot(key), failure});
        });
        Run().recordListeners.push_back(std::move(listener));
    }
    // The manager may be gone when the read finishes; then just the debug line is skipped and the
    // callback still runs.
    engine::Ref<FirebaseDatabaseManager> self(this);
    const std::string path = node->Path();
    node->GetValueAsync().ContinueWith([self, path, onLoadCompleted = std::move(onLoadCompleted)](engine::Task<Snapshot> read) {
        if (auto* manager = self.Get()) manager->DebugLog("Task is not null");
        if (!read.IsCompletedSuccessfully())
            engine::Debug::LogError("[FirebaseDatabaseManager] Reading " + path + " " +
                                    (read.IsCanceled() ? std::string("was cancelled") : "failed: " + read.Exception()->Message()));
        // The pointer refers to this continuation's parameter, so the callback must copy what it
        // wants to keep.
        if (onLoadCompleted) onLoadCompleted(&read);
    });
}
