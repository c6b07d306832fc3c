#pragma once
// What the access rules see of a query, and the index a query needs: shared
// by REST reads, event streams and the socket protocol's listens.

#include <optional>
#include <string>

#include "backend/database/DbPath.h"
#include "backend/database/Query.h"
#include "backend/rules/RuleSet.h"

namespace backend::database {

// The query as rules read it (query.orderByChild, query.equalTo, ...).
rules::QueryInfo ToQueryInfo(const Query& query);

// The ".indexOn" entry a query by child or by value needs at path and the
// rules do not declare ("score", ".value"); nothing when none is missing.
std::optional<std::string> MissingIndex(const rules::RuleSet& rules, const DbPath& path, const Query& query);

} // namespace backend::database
