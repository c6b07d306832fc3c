#pragma once
// A query as the socket protocol sends it with a listen or a get:
//   {"i": ".key" | ".value" | ".priority" | "child/path",
//    "sp": start value, "sn": start key, "sin": start inclusive,
//    "ep": end value,   "en": end key,   "ein": end inclusive,
//    "l": limit, "vf": "l" (from the first) | "r" (from the last)}
// Absent "i" orders by priority. A start and end of one value, both
// inclusive and without keys, reads as equalTo, as REST's equalTo does (the
// rules see query.equalTo).

#include <string>
#include <variant>

#include "backend/database/JsonValue.h"
#include "backend/database/Query.h"

namespace backend::database {

// The query, or why it cannot be read.
using ParsedWireQuery = std::variant<Query, std::string>;
ParsedWireQuery ParseWireQuery(const Json& object);

// Whether the query leaves anything out (bounds or a limit): only such a
// listen is answered with the query's own result rather than the whole node.
bool Filters(const Query& query);

} // namespace backend::database
