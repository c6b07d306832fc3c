/*
 * Names a node by its path and passes each read, write or subscription on to the client together
 * with that path. Making or deriving a reference only builds a string; nothing is requested until
 * one of the forwarding calls. The client is held by pointer and not owned, so it must outlive the
 * references to it.
 */
#include "app/Bases/DatabaseReference.h"

#include "firebase/database/DatabaseClient.h"

DatabaseReference::DatabaseReference(firebase::database::DatabaseClient& client, std::string path)
    : _client(&client), _path(std::move(path)) {}

std::string DatabaseReference::Key() const {
    // "Cart/A10" gives "A10"; a path without a slash is its own key.
    auto slash = _path.rfind('/');
    return slash == std::string::npos ? _path : _path.substr(slash + 1);
}

DatabaseReference DatabaseReference::Child(std::string_view segment) const {
    // Below the root no slash is put in front: "" and "Cart" give "Cart", then "A10" gives
    // "Cart/A10". The segment is not checked here; DeleteMarkedRecord validates an id before
    // passing it.
    return DatabaseReference(*_client, _path.empty() ? std::string(segment) : _path + "/" + std::string(segment));
}

engine::Task<firebase::database::DataSnapshot> DatabaseReference::GetValueAsync() const { return _client->Get(_path); }

engine::Task<bool> DatabaseReference::ReadChildObjectsAsync(firebase::database::ChildStream::ChildVisit onChild) const {
    return _client->ReadChildObjects(_path, std::move(onChild));
}

engine::Task<> DatabaseReference::SetRawJsonValueAsync(std::string json) const { return _client->SetRawJson(_path, std::move(json)); }

engine::Task<> DatabaseReference::RemoveValueAsync() const { return _client->Remove(_path); }

engine::Task<firebase::database::DataSnapshot> DatabaseReference::OrderByChildEqualTo(std::string orderByChild,
                                                                                     engine::json::Json equalTo) const {
    return _client->Query(_path, firebase::database::DatabaseQuery{std::move(orderByChild), std::move(equalTo)});
}

std::shared_ptr<firebase::database::NodeListener> DatabaseReference::Listen() const { return _client->Listen(_path); }

// Takes the same pair as OrderByChildEqualTo, so a collection can load and follow the same part of
// a node.
std::shared_ptr<firebase::database::NodeListener> DatabaseReference::Listen(std::string orderByChild, engine::json::Json equalTo) const {
    firebase::database::DatabaseQuery query;
    query.OrderByChild = std::move(orderByChild);
    query.EqualTo = std::move(equalTo);
    return _client->Listen(_path, query);
}
