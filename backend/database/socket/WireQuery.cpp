#include "backend/database/socket/WireQuery.h"

namespace backend::database {
namespace {

bool IsPrimitive(const Json& v) {
    return v.is_null() || v.is_boolean() || v.is_number() || v.is_string();
}

} // namespace

bool Filters(const Query& query) {
    return query.startAt || query.endAt || query.equalTo || query.limitToFirst || query.limitToLast;
}

ParsedWireQuery ParseWireQuery(const Json& object) {
    if (object.is_null()) return Query{};
    if (!object.is_object()) return std::string("a query is an object");
    Query q;
    q.orderBy = OrderBy::Priority;
    if (auto i = object.find("i"); i != object.end()) {
        if (!i->is_string()) return std::string("the index (i) is a text");
        const std::string& index = i->get_ref<const std::string&>();
        if (index == ".key") q.orderBy = OrderBy::Key;
        else if (index == ".value") q.orderBy = OrderBy::Value;
        else if (index == ".priority") q.orderBy = OrderBy::Priority;
        else {
            auto path = ParsePath(index);
            if (!path || path->empty() || path->size() > kMaxDepth) return std::string("the index (i) is not a valid path");
            q.orderBy = OrderBy::Child;
            q.child = std::move(*path);
            q.childText = index;
        }
    }
    struct Bound {
        const char* value;
        const char* key;
        const char* inclusive;
        std::optional<Json>* target;
        std::optional<std::string>* targetKey;
        bool* exclusive;
    };
    for (Bound b : {Bound{"sp", "sn", "sin", &q.startAt, &q.startKey, &q.startExclusive},
                    Bound{"ep", "en", "ein", &q.endAt, &q.endKey, &q.endExclusive}}) {
        auto value = object.find(b.value);
        if (value == object.end()) continue;
        if (!IsPrimitive(*value)) return std::string("a bound's value is a primitive");
        if (q.orderBy == OrderBy::Key && !value->is_string()) return std::string("a bound of a query by key is a text");
        *b.target = *value;
        if (auto key = object.find(b.key); key != object.end()) {
            if (!key->is_string()) return std::string("a bound's key is a text");
            *b.targetKey = key->get<std::string>();
        }
        if (auto inclusive = object.find(b.inclusive); inclusive != object.end()) {
            if (!inclusive->is_boolean()) return std::string("a bound's inclusiveness is true or false");
            *b.exclusive = !inclusive->get<bool>();
        }
    }
    if (auto l = object.find("l"); l != object.end()) {
        if (!l->is_number_integer() && !l->is_number_unsigned()) return std::string("the limit (l) is a whole number");
        const auto limit = l->get<long long>();
        if (limit < 0) return std::string("the limit (l) is a whole number");
        auto vf = object.find("vf");
        const bool fromLast = vf != object.end() && *vf == "r";
        if (fromLast) q.limitToLast = static_cast<long>(limit);
        else q.limitToFirst = static_cast<long>(limit);
    }
    if (q.startAt && q.endAt && *q.startAt == *q.endAt && !q.startKey && !q.endKey && !q.startExclusive &&
        !q.endExclusive) {
        q.equalTo = std::move(q.startAt);
        q.startAt.reset();
        q.endAt.reset();
    }
    return q;
}

} // namespace backend::database
