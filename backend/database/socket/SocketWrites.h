#pragma once
// The writes a socket client sends ("p": a set of a node, "m": an update of
// children by relative path) made into WriteOps, held to the limits REST
// writes are held to. Server values are resolved here, against the tree as
// it is: {".sv": "timestamp"} and {".sv": {"increment": n}} (n added to the
// number stored there, or n itself where there is none).

#include <cstdint>
#include <string>
#include <variant>

#include "backend/database/Tree.h"
#include "backend/database/WriteOp.h"

namespace backend::database {

// The op, or the message of why it is refused.
using BuiltWrite = std::variant<WriteOp, std::string>;

BuiltWrite BuildSet(const Tree& tree, DbPath path, Json value, std::int64_t nowMs);
// value: an object of relative paths ("a/b") to values (null removes).
BuiltWrite BuildUpdate(const Tree& tree, DbPath path, Json value, std::int64_t nowMs);

} // namespace backend::database
