#pragma once
// A node of the database tree: the client and a slash-separated path ("" is
// the root). Cheap to copy; the client belongs to the run.

#include <memory>
#include <string>
#include <string_view>

#include "engine/json/Record.h"
#include "engine/tasks/Task.h"
#include "firebase/database/ChildStream.h"
#include "firebase/database/DataSnapshot.h"

namespace firebase::database {
class DatabaseClient;
class NodeListener;
} // namespace firebase::database

class DatabaseReference {
public:
    explicit DatabaseReference(firebase::database::DatabaseClient& client, std::string path = {});

    const std::string& Path() const { return _path; }
    // The last segment of the path ("" for the root).
    std::string Key() const;
    DatabaseReference Child(std::string_view segment) const;

    engine::Task<firebase::database::DataSnapshot> GetValueAsync() const;
    // The children that are objects, each handed over as it arrives; false
    // when the node holds anything else (see DatabaseClient::ReadChildObjects).
    engine::Task<bool> ReadChildObjectsAsync(firebase::database::ChildStream::ChildVisit onChild) const;
    // Replaces the node's whole value with that JSON text.
    engine::Task<> SetRawJsonValueAsync(std::string json) const;
    engine::Task<> RemoveValueAsync() const;
    // The children whose child orderByChild equals equalTo.
    engine::Task<firebase::database::DataSnapshot> OrderByChildEqualTo(std::string orderByChild,
                                                                      engine::json::Json equalTo) const;
    // A listener of the node; it lives as long as the returned handle.
    std::shared_ptr<firebase::database::NodeListener> Listen() const;
    // A listener of the children whose child orderByChild equals equalTo.
    std::shared_ptr<firebase::database::NodeListener> Listen(std::string orderByChild, engine::json::Json equalTo) const;

private:
    firebase::database::DatabaseClient* _client;
    std::string _path;
};
