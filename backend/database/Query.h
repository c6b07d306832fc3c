#pragma once
// Query parameters of a read (orderBy, startAt, endAt, equalTo, limitToFirst,
// limitToLast, shallow, print) and running a query over a node, with the
// hosted service's ordering: null < false < true < numbers < strings <
// objects, ties broken by key; integer keys before other keys.

#include <map>
#include <optional>
#include <string>
#include <variant>

#include "backend/database/DbPath.h"
#include "backend/database/JsonValue.h"

namespace backend::database {

inline constexpr const char* kMinKey = "[MIN_NAME]";
inline constexpr const char* kMaxKey = "[MAX_NAME]";

enum class OrderBy { None, Child, Key, Value, Priority };
enum class PrintMode { Normal, Pretty, Silent };

struct Query {
    OrderBy orderBy = OrderBy::None;
    DbPath child;           // for OrderBy::Child
    std::string childText;  // "data/sender", as given
    std::optional<Json> startAt;
    std::optional<Json> endAt;
    std::optional<Json> equalTo;
    std::optional<long> limitToFirst;
    std::optional<long> limitToLast;
    // Where a child's sort value ties a bound, its key decides: it must come
    // at or after startKey, at or before endKey; an exclusive bound leaves out
    // the tie itself. REST queries set none of these (every tie is in); the
    // socket protocol's queries do (startAt(value, key), startAfter, ...).
    // kMinKey and kMaxKey stand before and after every key.
    std::optional<std::string> startKey;
    std::optional<std::string> endKey;
    bool startExclusive = false;
    bool endExclusive = false;

    bool Active() const { return orderBy != OrderBy::None; }
};

struct RequestOptions {
    Query query;
    bool shallow = false;
    PrintMode print = PrintMode::Normal;
};

// The error text is the hosted service's "error" message (status 400).
using ParsedOptions = std::variant<RequestOptions, std::string>;
ParsedOptions ParseRequestOptions(const std::map<std::string, std::string>& parameters);

// Negative, zero or positive as a sorts before, with or after b.
int CompareValues(const Json& a, const Json& b);
int CompareKeys(const std::string& a, const std::string& b);

// What the query orders a child by: the ordered-by child's value (null when
// it has none), the value itself, or null (by key, by priority).
const Json& SortValueOf(const Json& child, const Query& query);
// Whether a child with that key and sort value lies within the query's
// startAt/endAt/equalTo (limits aside).
bool WithinBounds(const std::string& key, const Json& sortValue, const Query& query);
// Whether a child's membership can be told from the child alone: no limit.
inline bool SelectsChildByChild(const Query& query) { return !query.limitToFirst && !query.limitToLast; }

// The matching children of node as an object (an empty object when nothing
// matches).
Json RunQuery(const Json* node, const Query& query);

} // namespace backend::database
