/*
 * Translates a parsed query into the view the access rules take, and names the index that the
 * rules fail to declare for it.
 */
#include "backend/database/QueryRules.h"

#include <algorithm>

namespace backend::database {

rules::QueryInfo ToQueryInfo(const Query& q) {
    rules::QueryInfo info;
    if (q.orderBy == OrderBy::Child) info.orderByChild = q.childText;
    info.orderByKey = q.orderBy == OrderBy::Key;
    info.orderByValue = q.orderBy == OrderBy::Value;
    info.equalTo = q.equalTo;
    info.startAt = q.startAt;
    info.endAt = q.endAt;
    // Clamped before the cast to int: where long has 64 bits, a limit of 5000000000 becomes
    // 1073741824 instead of a wrapped number.
    if (q.limitToFirst) info.limitToFirst = static_cast<int>(std::min<long>(*q.limitToFirst, 1 << 30));
    if (q.limitToLast) info.limitToLast = static_cast<int>(std::min<long>(*q.limitToLast, 1 << 30));
    return info;
}

std::optional<std::string> MissingIndex(const rules::RuleSet& rules, const DbPath& path, const Query& query) {
    std::string needed;
    if (query.orderBy == OrderBy::Child) needed = query.childText;
    else if (query.orderBy == OrderBy::Value) needed = ".value";
    else return std::nullopt;
    auto indexes = rules.IndexOn(path);
    if (std::find(indexes.begin(), indexes.end(), needed) != indexes.end()) return std::nullopt;
    return needed;
}

} // namespace backend::database
