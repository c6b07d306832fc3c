#pragma once
// The service through which the app reaches the realtime database. It holds
// the tree's root reference, owns the four synchronised collections
// (catalogue, orders, carts, messages; made once per run, in that order, and
// never replaced), queues them for loading, and saves, removes and reads one
// record addressed by its class and id: a record of class X with id i lives at
// X/i, stored as the JSON of its fields.
//
// Callbacks run on the main thread once the backend task has finished,
// whatever its outcome; a failed or cancelled task is also written to the
// error log. An id that does not name exactly one child (empty, or holding
// "/", ".", "#", "$", "[" or "]") is refused: the callback gets a faulted
// task and nothing is written or removed.

#include <functional>
#include <optional>
#include <string>

#include "app/Bases/Database.h"
#include "app/Bases/Singleton.h"
#include "app/Bases/DatabaseReference.h"
#include "app/Stores/CartItemDatabase.h"
#include "app/Stores/MessageDatabase.h"
#include "app/Stores/OrderDatabase.h"
#include "app/Stores/ShopItemDatabase.h"

class FirebaseDatabaseManager : public Singleton<FirebaseDatabaseManager> {
public:
    static constexpr std::string_view FullTypeName = "FirebaseDatabaseManager";

    using Snapshot = firebase::database::DataSnapshot;
    using OnWriteCompleted = std::function<void(const engine::Task<>&)>;
    // Gets the finished read, or nothing when no reference could be made.
    using OnReadCompleted = std::function<void(const engine::Task<Snapshot>*)>;
    using OnDataChanged = std::function<void(ChildEventSender, const ChildChangedEventArgs&)>;

    // The root of the tree; empty until Initialize has run.
    std::optional<DatabaseReference> Reference;

    // The collections of this run.
    static ::ShopItemDatabase& ShopItemDatabase();
    static ::OrderDatabase& OrderDatabase();
    static ::CartItemDatabase& CartItemDatabase();
    static ::MessageDatabase& MessageDatabase();

    // Takes the root, queues the catalogue and reports ready.
    void Initialize() override;
    // Queues orders, carts and messages, in that order, and runs a loading pass.
    void LoadUserData(std::function<void()> onLoaded);

    // Replaces the whole value of Class/Id with the record's JSON.
    template <IBaseData T>
    void SaveToDatabase(const T& data, OnWriteCompleted onSaveCompleted) {
        SaveRecord(RecordClassName<T>(), data.Id(), engine::json::ToJsonText(data), std::move(onSaveCompleted));
    }
    // Removes Class/Id (only the record's class and id are used).
    template <IBaseData T>
    void RemoveFromDatabase(const T& data, OnWriteCompleted onRemoveCompleted) {
        RemoveRecord(RecordClassName<T>(), data.Id(), std::move(onRemoveCompleted));
    }
    // Reads Class/Id once and, when onDataChanged is given, follows the
    // changes of its children (never unsubscribed). Does nothing at all while
    // nobody is signed in.
    template <IBaseData T>
    void LoadFromDatabase(const T& data, OnReadCompleted onLoadCompleted, OnDataChanged onDataChanged) {
        LoadRecord(RecordClassName<T>(), data.Id(), std::move(onLoadCompleted), std::move(onDataChanged));
    }

    // The same by class name and id (the record store of the run goes through these).
    void SaveRecord(const std::string& className, const std::string& id, std::string json, OnWriteCompleted onSaveCompleted);
    void LoadRecord(const std::string& className, const std::string& id, OnReadCompleted onLoadCompleted, OnDataChanged onDataChanged);

private:
    void RemoveRecord(const std::string& className, const std::string& id, OnWriteCompleted onRemoveCompleted);
    // Class/Id below the root; nothing without root or for an id that names no single child.
    std::optional<DatabaseReference> RecordReference(const std::string& className, const std::string& id) const;
};
