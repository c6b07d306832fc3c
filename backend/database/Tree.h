#pragma once
// The database tree in memory, in the stored form of JsonValue.h. Owned by
// one thread; no locks.

#include "backend/database/DbPath.h"
#include "backend/database/JsonValue.h"

namespace backend::database {

class Tree {
public:
    // The node at path; nullptr when it does not exist.
    const Json* Find(const DbPath& path) const;
    // Copy of the node at path; null when it does not exist.
    Json Get(const DbPath& path) const;
    // Replaces the node at path with a stored-form value (null removes it);
    // ancestors left empty disappear.
    void Set(const DbPath& path, Json value);

    const Json& Root() const { return _root; }
    void Replace(Json root) { _root = std::move(root); }

private:
    Json _root; // null or an object
};

// Replaces the node at path inside `root` (a stored-form value), creating
// ancestors and removing those left empty. Used on partial copies as well.
void SetIn(Json& root, const DbPath& path, Json value);
const Json* FindIn(const Json& root, const DbPath& path);

} // namespace backend::database
