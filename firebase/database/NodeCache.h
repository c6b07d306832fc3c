#pragma once
// The listener's copy of one node, kept as its immediate children (each its
// own text). Put and Patch apply a stream event and tell what changed among
// the immediate children; a change at any depth below a child changes that
// child. Values are compared as values, not as text (key order and number
// spelling do not count).

#include <optional>
#include <string>
#include <vector>

#include "firebase/database/DataSnapshot.h"

namespace firebase::database::detail {

struct NodeChanges {
    std::vector<DataSnapshot> Removed; // the last values before removal
    std::vector<DataSnapshot> Added;
    std::vector<DataSnapshot> Changed;
    bool ValueChanged = false; // the node's value differs (always true for the first put)
};

class NodeCache {
public:
    bool Loaded() const { return _loaded; }

    // value replaces what lies at path (segments below the node; empty: the node).
    NodeChanges Put(const std::vector<std::string>& path, const DataSnapshot& value);
    // Each member of data replaces what lies at path + the member's key (a
    // key may itself hold "/").
    NodeChanges Patch(const std::vector<std::string>& path, const DataSnapshot& data);

    // The whole node under key.
    DataSnapshot Value(const std::string& key) const;
    std::size_t ChildrenCount() const { return _children.size(); }

private:
    struct Write {
        std::vector<std::string> path; // at least one segment
        DataSnapshot value;
    };
    NodeChanges PutNode(const DataSnapshot& value);
    NodeChanges Apply(const std::vector<Write>& writes);

    bool _loaded = false;
    bool _array = false;                  // the node came as an array
    std::optional<DataSnapshot> _scalar;  // a node that holds no children
    // Ordered by key, one per key: a list, since a node of many children
    // costs a tree node and a second copy of the key per child.
    std::vector<DataSnapshot> _children;
};

// "/a/b" -> {"a", "b"}; "/" -> {}.
std::vector<std::string> SplitPath(std::string_view path);
// Whether two values are the same value.
bool SameValue(const DataSnapshot& a, const DataSnapshot& b);

} // namespace firebase::database::detail
