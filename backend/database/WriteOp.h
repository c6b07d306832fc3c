#pragma once
// One acknowledged write as it is kept in the journal and replayed on start:
// a set of a node, or an update of several children below one node.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/database/DbPath.h"
#include "backend/database/JsonValue.h"

namespace backend::database {

class Tree;

struct WriteOp {
    DbPath path;
    // A set has one entry with an empty relative path; an update one entry per
    // child path (relative to `path`, possibly several segments deep).
    std::vector<std::pair<DbPath, Json>> entries;
    bool isUpdate = false;
    // For a set: the value's JSON text as received, when it is known to
    // normalize to the same stored value (no server values); the journal then
    // keeps it instead of writing the value out again.
    std::string receivedText;

    static WriteOp Set(DbPath path, Json value);
    static WriteOp Update(DbPath path, std::vector<std::pair<DbPath, Json>> entries);
};

void Apply(Tree& tree, const WriteOp& op);

// Two entries of an update (their indexes) where the first's path is the
// second's or lies above it: such an update says two things of one node.
std::optional<std::pair<std::size_t, std::size_t>> FindAncestorPair(const std::vector<std::pair<DbPath, Json>>& entries);

// The journal's text of a write and back. FromRecord throws std::runtime_error
// on a record it cannot read; the values it returns are in the stored form.
std::string ToRecord(const WriteOp& op);
WriteOp FromRecord(const std::string& text);

} // namespace backend::database
