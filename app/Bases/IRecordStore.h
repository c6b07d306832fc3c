#pragma once
// Saving and loading one record addressed by its class and id (a record of
// class X with id i lives at X/i, stored as the JSON of its fields). By
// default the database service of the run.

#include <functional>
#include <string>

#include "app/Bases/Database.h"
#include "app/Bases/RunService.h"
#include "engine/json/Record.h"
#include "engine/tasks/Task.h"

class IRecordStore {
public:
    using Snapshot = firebase::database::DataSnapshot;
    using OnWriteCompleted = std::function<void(const engine::Task<>&)>;
    // Gets the finished read, or nothing when no reference could be made.
    using OnReadCompleted = std::function<void(const engine::Task<Snapshot>*)>;
    using OnDataChanged = std::function<void(ChildEventSender, const ChildChangedEventArgs&)>;

    virtual ~IRecordStore() = default;
    // Replaces the whole value of className/id with json; onSaveCompleted
    // hears the write (a faulted task when there is no database service).
    virtual void SaveRecord(const std::string& className, const std::string& id, std::string json, OnWriteCompleted onSaveCompleted) = 0;
    // Reads className/id once and, when onDataChanged is given, follows the
    // changes of its children. Does nothing at all without a database service
    // or while nobody is signed in.
    virtual void LoadRecord(const std::string& className, const std::string& id, OnReadCompleted onLoadCompleted,
                            OnDataChanged onDataChanged) = 0;

    template <IBaseData T>
    void Save(const T& record, OnWriteCompleted onSaveCompleted) {
        SaveRecord(RecordClassName<T>(), record.Id(), engine::json::ToJsonText(record), std::move(onSaveCompleted));
    }
    template <IBaseData T>
    void Load(const T& record, OnReadCompleted onLoadCompleted, OnDataChanged onDataChanged) {
        LoadRecord(RecordClassName<T>(), record.Id(), std::move(onLoadCompleted), std::move(onDataChanged));
    }

    static IRecordStore& Default();
};
