#pragma once
// The stored-record interface, the kinds of pushed change and the generic
// synchronised collection.
//
// Database<T> mirrors the node named after the record class T ("Cart" holds
// the Cart records): it loads the node's children into List, orders them by
// the number their ids carry, replaces or removes records as the database
// pushes changes, tells its listeners, and is a job of the loading queue
// (it reports ready when its first load has put the records in the list).
// Children added after a load are not followed. Everything runs on the main
// thread; the list needs no lock.

#include <algorithm>
#include <concepts>
#include <limits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/Bases/ILoadable.h"
#include "app/Bases/DatabaseReference.h"
#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"
#include "engine/json/Record.h"
#include "engine/json/RecordView.h"
#include "firebase/database/DataSnapshot.h"
#include "firebase/database/NodeListener.h"

// A stored record: a plain record with a string Id, its key in the tree.
template <class T>
concept IBaseData = engine::json::IsRecord<T> && std::is_default_constructible_v<T> && requires(const T& record) {
    { record.Id() } -> std::convertible_to<std::string>;
};

enum class ChangeStatusEnum : int { Changed = 0, Removed = 1 };

// What a child-changed or child-removed event carries: the child's snapshot,
// or the error that ended the listening.
struct ChildChangedEventArgs {
    firebase::database::DataSnapshot Snapshot;
    std::optional<engine::Failure> DatabaseError;
};
// The listener an event came from.
using ChildEventSender = const firebase::database::NodeListener*;

// The class name of a record type as spelled in the code: the node of its
// records ("ShopItemData").
std::string RecordClassName(const std::type_info& type);
template <class T>
const std::string& RecordClassName() {
    static const std::string name = RecordClassName(typeid(T));
    return name;
}

// An id that names exactly one child below a node: not empty, no "/", ".",
// "#", "$", "[", "]" and no control characters. Anything else would address
// another node (an empty id, the whole collection).
bool IsValidRecordKey(std::string_view id);

// The number an id is ordered by. From the first decimal digit to the end
// when the id starts with something else ("A10" -> 10); the 16 characters
// from the third on when it starts with a digit (push message ids
// "0:1579970411599831%..."). Nothing, with the reason, when the id is too
// short, holds no digit or the text is not a number.
struct SortKeyResult {
    std::optional<double> Key;
    std::string Error;
};
SortKeyResult ComputeSortKey(std::string_view id);

namespace database_detail {
// A field visitor that writes value into the one text field at target.
struct IdFieldSetter {
    const void* Target;
    const std::string& Value;
    template <class F>
    void operator()(const char*, F& field) {
        if constexpr (std::is_same_v<F, std::string>)
            if (static_cast<const void*>(&field) == Target) field = Value;
    }
};
// The non-template work of Database<T>.
void CollectionLog(std::string_view line);
// Whether information lines are kept anywhere (formatting them costs).
bool CollectionLogWanted();
void CollectionError(std::string_view line);
// The node of that name below the root of the tree; nothing before the
// database service has its root reference.
std::optional<DatabaseReference> CollectionReference(const std::string& className);
// An id without sort key: error log, native message box and the analytics
// event "Error" {collection: error}.
void ReportSortKeyFailure(std::string_view collection, const std::string& error);
// Deletes node/id; a failed deletion logs the analytics event "Error".
void DeleteMarkedRecord(const DatabaseReference& node, std::string_view collection, const std::string& id);
// A first load that failed: error log and a message to the customer.
void ReportInitialLoadFailure(std::string_view collection, std::string_view displayName, const std::string& error);
void RequestId(const std::string& className, std::function<void(const std::string&)> onIdGenerated);
// The text of a read that did not complete: the error title, or "Cancelled".
std::string FailedReadText(engine::TaskStatus status, const engine::AggregateFailure* failures);
} // namespace database_detail

template <IBaseData T>
class Database : public ILoadable, public engine::Trackable {
public:
    using Record = std::shared_ptr<T>;
    using Snapshot = firebase::database::DataSnapshot;

    // Raised for every pushed change or removal.
    engine::ListenerList<Record, ChangeStatusEnum> OnDatabaseChanged;
    // True once a load has finished with listeners waiting in OnDatabaseLoaded.
    bool IsLoaded = false;
    // Raised once when the current load has put its records in the list, then
    // emptied: a listener added here hears only the next completed load.
    engine::ListenerList<> OnDatabaseLoaded;
    // The records, in the order of their sort keys after a load.
    std::vector<Record> List;

    ~Database() override = default;

    // The collection's class name ("ShopItemDatabase"): its job in the
    // loading queue and the parameter of its "Error" events.
    virtual std::string_view ClassName() const = 0;
    // What the customer calls the records, for messages ("the catalogue").
    virtual std::string_view DisplayName() const = 0;
    std::string LoadableName() const override { return std::string(ClassName()); }

    engine::ListenerList<>& OnInitialized() override { return _onInitialized; }

    // Binds, subscribes and starts the first load; reports ready when that load
    // has put its records in the list, or when it failed (the failure is
    // logged and the customer told, so that the loading pass goes on with an
    // empty collection).
    void Initialize() override {
        InitializeDatabase();
        auto reported = std::make_shared<bool>(false);
        _initialLoadReported = reported;
        engine::Ref<Database> self(this);
        LoadDatabase([self, reported] {
            if (*reported) return;
            *reported = true;
            if (auto* collection = self.Get()) collection->_onInitialized.Invoke();
        });
    }

    // Asks the cloud function "GenerateId" for a new id of a T record and
    // hands its reply body, unparsed, to onIdGenerated.
    virtual void GenerateId(std::function<void(const std::string&)> onIdGenerated) {
        database_detail::RequestId(RecordClassName<T>(), std::move(onIdGenerated));
    }

    // Reads every child into a record, sorts, removes a record whose id has no
    // sort key, and raises the load listeners.
    virtual void AddDataList(const Snapshot& snapshot, std::vector<Record>& list) {
        database_detail::CollectionLog("Add snapshot to list");
        const std::size_t count = snapshot.ChildrenCount();
        database_detail::CollectionLog("Children Count: " + std::to_string(count));
        if (count > 0) {
            // Two lines a child: written out only when some log keeps them.
            const bool logChildren = database_detail::CollectionLogWanted();
            list.reserve(list.size() + count);
            snapshot.ForEachChild([&](const Snapshot& child) {
                if (logChildren) database_detail::CollectionLog(child.RawJson());
                auto record = ReadRecord(child);
                if (!record) return;
                if (logChildren) database_detail::CollectionLog(engine::json::ToJsonText(*record));
                list.push_back(std::move(record));
            });
        }
        SortAndAnnounce(list);
    }

    // Empties the list and reads the whole node once; onDatabaseLoaded hears
    // the end of this load.
    virtual void LoadDatabase(std::function<void()> onDatabaseLoaded) {
        List.clear();
        if (onDatabaseLoaded) OnDatabaseLoaded.AddListener(std::move(onDatabaseLoaded));
        if (!_dataReference) {
            FinishRead(engine::Task<Snapshot>::FromFailure(engine::Failure::Plain(std::string(ClassName()) + " is not bound to its node")));
            return;
        }
        if (ReadsRecordsAsTheyArrive()) ReadRecordsAsTheyArrive(*_dataReference);
        else ReadWholeNode(*_dataReference);
    }

    // Whether a load makes the records while the node's value arrives instead
    // of from the whole value: the reply is never held whole (unless the
    // lines of each child are wanted) and reading overlaps the transfer (for
    // a large node read whole, as the catalogue).
    virtual bool ReadsRecordsAsTheyArrive() const { return false; }

    // How a load reads the node and how the collection hears its changes: the
    // whole node, unless a collection may only see part of it.
    virtual engine::Task<Snapshot> ReadNode(const DatabaseReference& node) { return node.GetValueAsync(); }
    virtual std::shared_ptr<firebase::database::NodeListener> ListenToNode(const DatabaseReference& node) { return node.Listen(); }
    // Every listener the collection hears its changes through: the one of
    // ListenToNode, unless a collection sees its records through several views.
    virtual std::vector<std::shared_ptr<firebase::database::NodeListener>> ListenToNodes(const DatabaseReference& node) {
        return {ListenToNode(node)};
    }

    // Binds the collection to its node and subscribes to pushed changes and
    // removals. The collection holds one set of subscriptions: a later call
    // (the user collections after each sign-in) replaces it, so every pushed
    // change is handled once, and a query's subscription follows the current
    // customer.
    void InitializeDatabase() {
        _dataReference = database_detail::CollectionReference(RecordClassName<T>());
        if (!_dataReference) {
            database_detail::CollectionError(std::string(ClassName()) + ": the database has no root reference yet");
            return;
        }
        std::vector<std::shared_ptr<firebase::database::NodeListener>> subscriptions;
        for (auto& listener : ListenToNodes(*_dataReference)) {
            if (!listener) continue;
            engine::Ref<Database> self(this);
            ChildEventSender sender = listener.get();
            listener->OnChildChanged.AddListener([self, sender](const Snapshot& child) {
                if (auto* collection = self.Get()) collection->DataReferenceOnChildChanged(sender, ChildChangedEventArgs{child, {}});
            });
            listener->OnChildRemoved.AddListener([self, sender](const Snapshot& child) {
                if (auto* collection = self.Get()) collection->DataReferenceOnChildRemoved(sender, ChildChangedEventArgs{child, {}});
            });
            const std::string name(ClassName());
            listener->OnFailure.AddListener([name](const engine::Failure& failure) {
                database_detail::CollectionError(name + " no longer hears changes: " + failure.Message);
            });
            subscriptions.push_back(std::move(listener));
        }
        // The new listeners first: on a shared stream nothing is missed in between.
        for (auto& old : _subscriptions)
            if (old && std::find(subscriptions.begin(), subscriptions.end(), old) == subscriptions.end()) old->Stop();
        _subscriptions = std::move(subscriptions);
    }

    // A pushed change: the record with the same id is replaced in place (a
    // record not in the list is not added); the listeners hear it either way.
    // A child that no longer reads as a record holds none: it is told as the
    // removal of the record with its key.
    void DataReferenceOnChildChanged(ChildEventSender, const ChildChangedEventArgs& args) {
        auto record = ReadRecord(args.Snapshot);
        if (!record) {
            RemoveAndTell(args.Snapshot.Key());
            return;
        }
        for (auto& item : List) {
            if (item && item->Id() == record->Id()) {
                item = record;
                break;
            }
        }
        OnDatabaseChanged.Invoke(record, ChangeStatusEnum::Changed);
    }

    // A pushed removal: the first record with that id leaves the list; the
    // listeners hear the record as the event last saw it (or, when that was
    // not a record, by its key).
    void DataReferenceOnChildRemoved(ChildEventSender, const ChildChangedEventArgs& args) {
        auto record = ReadRecord(args.Snapshot);
        if (!record) {
            RemoveAndTell(args.Snapshot.Key());
            return;
        }
        for (auto it = List.begin(); it != List.end(); ++it) {
            if (*it && (*it)->Id() == record->Id()) {
                List.erase(it);
                break;
            }
        }
        OnDatabaseChanged.Invoke(record, ChangeStatusEnum::Removed);
    }

    // The first record whose Id is exactly id; nothing when there is none.
    Record GetItemById(std::string_view id) const {
        for (const auto& item : List)
            if (item && item->Id() == id) return item;
        return nullptr;
    }

protected:
    const std::optional<DatabaseReference>& DataReference() const { return _dataReference; }

    // The end of a read (also for loads that read a query): a failed or
    // cancelled read writes its error text and adds nothing; otherwise the
    // result goes to AddDataList.
    void FinishRead(const engine::Task<Snapshot>& read) {
        if (!read.IsCompletedSuccessfully()) {
            FinishFailedRead(read.Status(), read.Exception());
            return;
        }
        AddDataList(read.Result(), List);
        database_detail::CollectionLog("Database Loaded");
    }

    // A record read from a child's JSON; nothing (logged) when the child is
    // not a JSON object.
    Record ReadRecord(const Snapshot& snapshot) const {
        if (auto record = engine::json::ReadRecordText<T>(snapshot.RawJson(), snapshot.TextAfterRawJson())) return record;
        // What the text reader refuses, the tree reader reads or explains.
        engine::json::Json value;
        try {
            value = snapshot.Value();
        } catch (const std::exception& e) {
            database_detail::CollectionError(std::string(ClassName()) + ": " + snapshot.Key() + " does not read as JSON: " + e.what());
            return nullptr;
        }
        if (!value.is_object()) {
            database_detail::CollectionError(std::string(ClassName()) + ": " + snapshot.Key() + " is not a " + RecordClassName<T>() +
                                             " record: " + std::string(snapshot.RawJson()));
            return nullptr;
        }
        auto record = std::make_shared<T>();
        engine::json::FromJson(value, *record);
        return record;
    }

private:
    void ReadWholeNode(const DatabaseReference& node) {
        engine::Ref<Database> self(this);
        ReadNode(node).ContinueWith([self](engine::Task<Snapshot> read) {
            if (auto* collection = self.Get()) collection->FinishRead(read);
        });
    }

    // The records made child by child as the value arrives; what that reader
    // leaves alone (a child that is no plain record, text that is not JSON)
    // is read again whole, where the tree reader decides and explains.
    void ReadRecordsAsTheyArrive(const DatabaseReference& node) {
        struct Arrived {
            std::vector<Record> Records;
            // When the lines of each child are wanted: the children's text,
            // end to end, and where each ends (the lines follow the count).
            std::string Texts;
            std::vector<std::size_t> Ends;
        };
        auto arrived = std::make_shared<Arrived>();
        const bool logChildren = database_detail::CollectionLogWanted();
        auto read = node.ReadChildObjectsAsync([arrived, logChildren](std::string_view, std::string_view text) {
            auto record = engine::json::ReadRecordText<T>(text, firebase::database::ChildStream::kReadableAfter);
            if (!record) return false;
            arrived->Records.push_back(std::move(record));
            if (logChildren) {
                arrived->Texts += text;
                arrived->Ends.push_back(arrived->Texts.size());
            }
            return true;
        });
        engine::Ref<Database> self(this);
        read.ContinueWith([self, node, arrived, logChildren](engine::Task<bool> read) {
            auto* collection = self.Get();
            if (!collection) return;
            if (!read.IsCompletedSuccessfully()) {
                collection->FinishFailedRead(read.Status(), read.Exception());
                return;
            }
            if (!read.Result()) {
                *arrived = {};
                collection->ReadWholeNode(node);
                return;
            }
            auto& records = arrived->Records;
            database_detail::CollectionLog("Add snapshot to list");
            database_detail::CollectionLog("Children Count: " + std::to_string(records.size()));
            if (logChildren) {
                std::size_t start = 0;
                for (std::size_t i = 0; i < records.size(); ++i) {
                    database_detail::CollectionLog(std::string_view(arrived->Texts).substr(start, arrived->Ends[i] - start));
                    database_detail::CollectionLog(engine::json::ToJsonText(*records[i]));
                    start = arrived->Ends[i];
                }
            }
            auto& list = collection->List;
            if (list.empty()) list = std::move(records);
            else list.insert(list.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
            *arrived = {};
            collection->SortAndAnnounce(list);
            database_detail::CollectionLog("Database Loaded");
        });
    }

    // A load that did not complete: its error text, and the customer told
    // when it was the first load.
    void FinishFailedRead(engine::TaskStatus status, const engine::AggregateFailure* failures) {
        const std::string error = database_detail::FailedReadText(status, failures);
        database_detail::CollectionLog(error);
        if (_initialLoadReported && !*_initialLoadReported) {
            *_initialLoadReported = true;
            database_detail::ReportInitialLoadFailure(ClassName(), DisplayName(), error);
            _onInitialized.Invoke();
        }
    }

    // The records read: sorted, the one without sort key removed, and the
    // load listeners raised.
    void SortAndAnnounce(std::vector<Record>& list) {
        if (!list.empty()) {
            if (auto marked = SortByKey(list)) {
                if (_dataReference) database_detail::DeleteMarkedRecord(*_dataReference, ClassName(), marked->Id());
                std::erase(list, marked);
            }
        }
        if (!OnDatabaseLoaded.Empty()) {
            IsLoaded = true;
            // Emptied before the listeners run: one added by a listener waits for the next load.
            auto listeners = OnDatabaseLoaded;
            OnDatabaseLoaded.RemoveAllListeners();
            listeners.Invoke();
        }
    }

    // The first record with that id leaves the list and the listeners hear
    // of its removal: the very record the list held, or a record carrying
    // only the id when the list held none.
    void RemoveAndTell(const std::string& id) {
        Record removed;
        for (auto it = List.begin(); it != List.end(); ++it) {
            if (*it && (*it)->Id() == id) {
                removed = *it;
                List.erase(it);
                break;
            }
        }
        if (!removed) removed = RecordWithId(id);
        OnDatabaseChanged.Invoke(removed, ChangeStatusEnum::Removed);
    }

    // A new record whose Id() is id: the field Id() reads is found among the
    // record's fields by its address.
    static Record RecordWithId(const std::string& id) {
        auto record = std::make_shared<T>();
        if constexpr (std::is_lvalue_reference_v<decltype(std::declval<const T&>().Id())>) {
            database_detail::IdFieldSetter setter{static_cast<const void*>(&std::as_const(*record).Id()), id};
            record->Fields(setter);
        }
        return record;
    }

    // Orders list by the records' sort keys, each computed once. A record
    // without key is reported and goes to the end; the last such record is
    // returned (the one the load removes).
    Record SortByKey(std::vector<Record>& list) const {
        std::vector<std::pair<double, Record>> keyed;
        keyed.reserve(list.size());
        Record marked;
        for (auto& record : list) {
            auto key = ComputeSortKey(record->Id());
            if (!key.Key) {
                database_detail::ReportSortKeyFailure(ClassName(), key.Error);
                marked = record;
            }
            keyed.emplace_back(key.Key.value_or(std::numeric_limits<double>::infinity()), std::move(record));
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i) list[i] = std::move(keyed[i].second);
        return marked;
    }

    std::optional<DatabaseReference> _dataReference;
    std::vector<std::shared_ptr<firebase::database::NodeListener>> _subscriptions;
    engine::ListenerList<> _onInitialized;
    std::shared_ptr<bool> _initialLoadReported;
};
