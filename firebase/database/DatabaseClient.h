#pragma once
// The realtime database over its REST API: read, write the whole value,
// remove, the ordered-and-equal queries, and node listeners over event
// streams (one stream per node and query, however many listeners share it).
// The signed-in account's ID token goes with every request (auth=); a token
// close to expiry is refreshed first, a request refused for an expired token
// is sent once more with a fresh one, and streams reopen with the new token
// whenever it changes or the server revokes it. A dropped stream reopens
// after 1 s, 2 s, 4 s ... (at most kMaxBackoffSeconds).
//
// Paths are slash-separated ("Cart/c1"); leading and trailing slashes are
// ignored, "" is the root. Failures carry the codes of FirebaseError.h.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/json/Record.h"
#include "engine/tasks/Task.h"
#include "firebase/Clock.h"
#include "firebase/FirebaseConfig.h"
#include "firebase/database/ChildStream.h"
#include "firebase/database/DataSnapshot.h"
#include "firebase/database/NodeListener.h"

namespace engine {
class Scene;
}

namespace firebase::auth {
class AuthClient;
}

namespace firebase::database {

// The children whose child OrderByChild (a path such as "data/sender")
// equals EqualTo (a string, number or boolean).
struct DatabaseQuery {
    std::string OrderByChild;
    engine::json::Json EqualTo;
    bool Active() const { return !OrderByChild.empty(); }
    bool operator==(const DatabaseQuery&) const = default;
};

class DatabaseClient {
public:
    static constexpr double kMaxBackoffSeconds = 30;
    // A stream that delivers nothing (not even a keep-alive) for this long is reopened.
    static constexpr double kStreamIdleSeconds = 60;

    // auth may be null (no ID token is sent then); it must outlive the client.
    DatabaseClient(FirebaseConfig config, engine::Scene& scene, auth::AuthClient* auth);
    ~DatabaseClient();
    DatabaseClient(const DatabaseClient&) = delete;
    DatabaseClient& operator=(const DatabaseClient&) = delete;

    // The node's value; a missing node completes with a snapshot without value.
    engine::Task<DataSnapshot> Get(std::string_view path);
    // The node's children read while its value arrives, never holding the
    // whole reply: onChild(key, text) for each child that is an object, in
    // the order of the reply, the text followed by ChildStream::kReadableAfter
    // readable bytes. True when the node is an object of objects (or
    // missing) and onChild took every child; false, and nothing more is read,
    // when the reply holds anything else or onChild refuses a child: Get
    // then tells what the node holds. Fails as Get does.
    engine::Task<bool> ReadChildObjects(std::string_view path, ChildStream::ChildVisit onChild);
    // Replaces the node's whole value (null removes it).
    engine::Task<> Set(std::string_view path, const engine::json::Json& value);
    // The same with the value as JSON text; text that is not JSON faults at once.
    engine::Task<> SetRawJson(std::string_view path, std::string json);
    engine::Task<> Remove(std::string_view path);
    // The matching children as one snapshot keyed by the node, in the order the server sent them.
    engine::Task<DataSnapshot> Query(std::string_view path, const DatabaseQuery& query);

    std::shared_ptr<NodeListener> Listen(std::string_view path, const DatabaseQuery& query = {});

    // Streams open or reconnecting.
    std::size_t StreamCount() const;

    const FirebaseConfig& Config() const;
    void SetClock(Clock clock);

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
};

} // namespace firebase::database
