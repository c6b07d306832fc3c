/*
 * Parses the query parameters of a read and picks the children of a node that match them.
 * ParseRequestOptions yields either the options or an error text. RunQuery gets each child's sort
 * value from SortValueOf, filters with WithinBounds, and sorts and cuts a window only when a limit
 * is set. Both comparison functions define the ordering for bounds and sorting alike, so a change
 * to one moves both.
 */
#include "backend/database/Query.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "backend/database/Tree.h"

namespace backend::database {
namespace {

// False and true get ranks of their own, so two booleans never need a further comparison. The
// three number kinds share rank 3 and are then compared by value.
int TypeRank(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null: return 0;
    case Json::value_t::boolean: return v.get<bool>() ? 2 : 1;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return 3;
    case Json::value_t::string: return 4;
    default: return 5;
    }
}

// A key that the hosted service orders as a number: a 32-bit integer written
// canonically.
std::optional<long long> IntegerKey(const std::string& key) {
    // Eleven characters is the length of "-2147483648", the longest key in range. The cap also
    // keeps the parsed number well within long long.
    if (key.empty() || key.size() > 11) return std::nullopt;
    std::size_t digits = key[0] == '-' ? 1 : 0;
    if (digits == key.size()) return std::nullopt;
    // "0" passes, "07" and "-07" do not. Since each number has one accepted spelling, two integer
    // keys compare equal only when their texts are the same.
    if (key[digits] == '0' && key.size() > digits + 1) return std::nullopt;
    if (key == "-0") return std::nullopt;
    long long n = 0;
    auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
    if (ec != std::errc() || ptr != key.data() + key.size()) return std::nullopt;
    if (n < -2147483648LL || n > 2147483647LL) return std::nullopt;
    return n;
}

std::optional<Json> ParseJson(const std::string& text) {
    // A parse failure comes back as a discarded value instead of an exception. The text null is a
    // success: the optional then holds a JSON null, which is a real bound and not a missing one.
    Json v = Json::parse(text, nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    return v;
}

bool IsPrimitive(const Json& v) {
    return v.is_null() || v.is_boolean() || v.is_number() || v.is_string();
}

std::optional<long> ParseLimit(const std::string& text) {
    long n = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be consumed, so "10x" and an empty text are refused, as is a number too
    // large for long.
    if (ec != std::errc() || ptr != text.data() + text.size() || n < 0) return std::nullopt;
    return n;
}

} // namespace

// Integer keys come first in numeric order, then the others byte by byte: "2", "10", "010", "a".
// "010" is not canonical, so it sorts as text.
int CompareKeys(const std::string& a, const std::string& b) {
    auto ia = IntegerKey(a);
    auto ib = IntegerKey(b);
    if (ia && ib) return *ia < *ib ? -1 : (*ia > *ib ? 1 : 0);
    if (ia) return -1;
    if (ib) return 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// Equal ranks other than numbers and strings return 0. Two objects therefore tie whatever they
// hold, and the callers let the key decide.
int CompareValues(const Json& a, const Json& b) {
    int ra = TypeRank(a), rb = TypeRank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 3) {
        double x = a.get<double>(), y = b.get<double>();
        // Two integers are compared as integers because a double cannot tell neighbours apart
        // above 2^53: 9007199254740992 and 9007199254740993 would tie. A mixed pair uses the
        // doubles, so 1 and 1.0 tie.
        if (a.is_number_integer() && b.is_number_integer()) {
            auto i = a.get<std::int64_t>(), j = b.get<std::int64_t>();
            return i < j ? -1 : (i > j ? 1 : 0);
        }
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ra == 4) {
        int c = a.get_ref<const std::string&>().compare(b.get_ref<const std::string&>());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return 0;
}

// Stops at the first error. Parameters it does not look up, such as auth, are ignored here.
ParsedOptions ParseRequestOptions(const std::map<std::string, std::string>& parameters) {
    RequestOptions options;
    // Null means the parameter is absent. One that is present but empty is still checked, so an
    // empty shallow is an error.
    auto get = [&](const char* name) -> const std::string* {
        auto it = parameters.find(name);
        return it == parameters.end() ? nullptr : &it->second;
    };

    if (auto* v = get("shallow")) {
        if (*v == "true") options.shallow = true;
        else if (*v != "false") return std::string("shallow must be true or false");
    }
    if (auto* v = get("print")) {
        if (*v == "pretty") options.print = PrintMode::Pretty;
        else if (*v == "silent") options.print = PrintMode::Silent;
        else return std::string("print must be either 'pretty' or 'silent'");
    }
    if (auto* v = get("format")) {
        if (*v != "export") return std::string("format must be 'export'");
    }
    if (auto* v = get("writeSizeLimit")) {
        static const char* sizes[] = {"tiny", "small", "medium", "large", "unlimited"};
        if (std::none_of(std::begin(sizes), std::end(sizes), [&](const char* s) { return *v == s; }))
            return std::string("writeSizeLimit must be one of tiny, small, medium, large, unlimited");
    }

    Query& q = options.query;
    if (auto* v = get("orderBy")) {
        // The value is JSON, so the quotes belong to it: "$key" in quotes is accepted, a bare $key
        // fails to parse.
        auto parsed = ParseJson(*v);
        if (!parsed || !parsed->is_string()) return std::string("orderBy must be a valid JSON encoded path");
        const std::string& by = parsed->get_ref<const std::string&>();
        if (by == "$key") q.orderBy = OrderBy::Key;
        else if (by == "$value") q.orderBy = OrderBy::Value;
        else if (by == "$priority") q.orderBy = OrderBy::Priority;
        else {
            auto path = ParsePath(by);
            if (!path || path->empty() || path->size() > kMaxDepth)
                return std::string("orderBy must be a valid JSON encoded path");
            q.orderBy = OrderBy::Child;
            q.child = std::move(*path);
            // The text is kept beside the parsed path because the access rules and the index check
            // compare it as given.
            q.childText = by;
        }
    }
    struct Bound { const char* name; std::optional<Json>* target; };
    for (Bound b : {Bound{"startAt", &q.startAt}, Bound{"endAt", &q.endAt}, Bound{"equalTo", &q.equalTo}}) {
        if (auto* v = get(b.name)) {
            auto parsed = ParseJson(*v);
            if (!parsed || !IsPrimitive(*parsed)) return std::string("Constraint index field must be a JSON primitive");
            *b.target = std::move(*parsed);
        }
    }
    struct Limit { const char* name; std::optional<long>* target; };
    for (Limit l : {Limit{"limitToFirst", &q.limitToFirst}, Limit{"limitToLast", &q.limitToLast}}) {
        if (auto* v = get(l.name)) {
            auto n = ParseLimit(*v);
            if (!n) return std::string(l.name) + " must be a positive integer";
            *l.target = *n;
        }
    }

    // Combinations are checked after all parameters are parsed. These tests ask whether an
    // optional is set, so a bound of null counts as given.
    const bool filtered = q.startAt || q.endAt || q.equalTo || q.limitToFirst || q.limitToLast;
    if (filtered && !q.Active()) return std::string("orderBy must be defined when other query parameters are defined");
    if (q.limitToFirst && q.limitToLast) return std::string("Query can't have both limitToFirst and limitToLast");
    if (q.equalTo && (q.startAt || q.endAt))
        return std::string("equalTo cannot be specified in addition to startAt or endAt");
    // WithinBounds reads key bounds as string references, which would throw for another type.
    if (q.orderBy == OrderBy::Key) {
        for (const auto* bound : {&q.startAt, &q.endAt, &q.equalTo})
            if (*bound && !(*bound)->is_string()) return std::string("Key index passed non-string bound");
    }
    if (options.shallow && q.Active())
        return std::string("Mixing 'shallow' and querying parameters is not supported");
    return options;
}

// The reference points into child or to a static null, so it stays good as long as the child does.
// RunQuery relies on this when it keeps its address.
const Json& SortValueOf(const Json& child, const Query& query) {
    static const Json kNull;
    if (query.orderBy == OrderBy::Child) {
        const Json* found = FindIn(child, query.child);
        return found ? *found : kNull;
    }
    if (query.orderBy == OrderBy::Value) return child;
    return kNull;
}

namespace {

// a's key against the key of a bound, with the two ends of all keys.
int CompareToBoundKey(const std::string& key, const std::string& boundKey) {
    // The two markers are recognised by their text before any ordering applies, since CompareKeys
    // would sort them like ordinary keys.
    if (boundKey == kMinKey) return 1;
    if (boundKey == kMaxKey) return -1;
    return CompareKeys(key, boundKey);
}

} // namespace

bool WithinBounds(const std::string& key, const Json& sortValue, const Query& query) {
    static const Json kNull;
    auto compareBound = [&](const Json& bound) {
        if (query.orderBy == OrderBy::Key) return CompareKeys(key, bound.get_ref<const std::string&>());
        // Stored values carry no priority, so each child compares as null and only the bound
        // matters.
        if (query.orderBy == OrderBy::Priority) return CompareValues(kNull, bound);
        return CompareValues(sortValue, bound);
    };
    // A tie with a bound's value: by key the tie is the bound itself;
    // otherwise the bound's key, when it has one, decides.
    auto tieOrder = [&](const std::optional<std::string>& boundKey) {
        if (query.orderBy == OrderBy::Key || !boundKey) return 0;
        return CompareToBoundKey(key, *boundKey);
    };
    // equalTo serves as both ends, so a child passes only if it compares equal to it on each side.
    const Json* lower = query.equalTo ? &*query.equalTo : (query.startAt ? &*query.startAt : nullptr);
    const Json* upper = query.equalTo ? &*query.equalTo : (query.endAt ? &*query.endAt : nullptr);
    if (lower) {
        // Take a startAt of 5 with startKey "b". A child of value 5 under "a" ties on value, then
        // sorts before "b" and is left out; under "b" it is in, unless startExclusive is set; a
        // child of value 6 passes whatever its key.
        int c = compareBound(*lower);
        if (c == 0) c = tieOrder(query.startKey);
        if (c < 0 || (c == 0 && query.startExclusive)) return false;
    }
    if (upper) {
        int c = compareBound(*upper);
        if (c == 0) c = tieOrder(query.endKey);
        if (c > 0 || (c == 0 && query.endExclusive)) return false;
    }
    return true;
}

// A missing node and a primitive both give an empty object. The entries only point into node;
// children are copied once they are selected.
Json RunQuery(const Json* node, const Query& query) {
    Json result = Json::object();
    if (!node || !node->is_object()) return result;

    struct Entry {
        const std::string* key;
        const Json* sortValue;
        const Json* child;
    };
    std::vector<Entry> entries;
    const auto& map = node->get_ref<const Json::object_t&>();
    entries.reserve(map.size());
    for (const auto& [key, child] : map) {
        const Json& sortValue = SortValueOf(child, query);
        if (WithinBounds(key, sortValue, query)) entries.push_back({&key, &sortValue, &child});
    }

    // By key or by priority the sort values are null throughout, so the comparison goes straight
    // to the key.
    const bool byKey = query.orderBy == OrderBy::Key || query.orderBy == OrderBy::Priority;
    auto compareEntry = [&](const Entry& a, const Entry& b) {
        if (!byKey) {
            int c = CompareValues(*a.sortValue, *b.sortValue);
            if (c != 0) return c < 0;
        }
        return CompareKeys(*a.key, *b.key) < 0;
    };
    auto& out = result.get_ref<Json::object_t&>();
    if (SelectsChildByChild(query)) {
        // No window to cut: the order of the matching children does not matter.
        for (const auto& e : entries) out.emplace(*e.key, *e.child);
        return result;
    }
    // The sort only decides which children fall into the window. The result object orders its
    // members by its own rule, so the query's order does not survive in it.
    std::sort(entries.begin(), entries.end(), compareEntry);

    // With 10 matches, limitToLast=3 keeps indexes 7 to 9, and a limit above 10 keeps them all. A
    // limit of 0 leaves begin equal to end, so nothing is copied.
    std::size_t begin = 0, end = entries.size();
    if (query.limitToFirst) end = std::min(end, static_cast<std::size_t>(*query.limitToFirst));
    if (query.limitToLast && static_cast<std::size_t>(*query.limitToLast) < end)
        begin = end - static_cast<std::size_t>(*query.limitToLast);
    for (std::size_t i = begin; i < end; ++i) out.emplace(*entries[i].key, *entries[i].child);
    return result;
}

} // namespace backend::database
