#include "backend/database/socket/SocketWrites.h"

#include "backend/database/RealtimeDatabase.h"

namespace backend::database {
namespace {

const std::string kTooDeep = "Invalid data; it would lie more than " + std::to_string(kMaxDepth) + " levels deep";

// Whether an object is {".sv": {"increment": n}}; n when it is.
const Json* IncrementOf(const Json& value) {
    if (!value.is_object() || value.size() != 1) return nullptr;
    auto sv = value.find(".sv");
    if (sv == value.end() || !sv->is_object() || sv->size() != 1) return nullptr;
    auto n = sv->find("increment");
    return n != sv->end() && n->is_number() ? &*n : nullptr;
}

Json Add(const Json* stored, const Json& n) {
    if (!stored || !stored->is_number()) return n;
    if (stored->is_number_integer() && n.is_number_integer()) {
        std::int64_t sum = 0;
        if (!__builtin_add_overflow(stored->get<std::int64_t>(), n.get<std::int64_t>(), &sum)) return sum;
    }
    return stored->get<double>() + n.get<double>();
}

// Replaces each increment in value by its result against stored, the node
// value would replace.
void ResolveIncrements(Json& value, const Json* stored) {
    if (const Json* n = IncrementOf(value)) {
        value = Add(stored, *n);
        return;
    }
    auto child = [&](const std::string& key) -> const Json* {
        if (!stored || !stored->is_object()) return nullptr;
        auto it = stored->find(key);
        return it == stored->end() ? nullptr : &*it;
    };
    if (value.is_object()) {
        for (auto& [key, inner] : value.items()) ResolveIncrements(inner, child(key));
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) ResolveIncrements(value[i], child(std::to_string(i)));
    }
}

DbPath Join(const DbPath& base, const DbPath& relative) {
    DbPath full = base;
    full.insert(full.end(), relative.begin(), relative.end());
    return full;
}

} // namespace

BuiltWrite BuildSet(const Tree& tree, DbPath path, Json value, std::int64_t nowMs) {
    if (path.size() + NestingDepth(value) > kMaxDepth) return kTooDeep;
    ResolveIncrements(value, tree.Find(path));
    if (Normalize(value, nowMs) != NormalizeResult::Ok) return std::string("Invalid data; a key is not valid");
    return WriteOp::Set(std::move(path), std::move(value));
}

BuiltWrite BuildUpdate(const Tree& tree, DbPath path, Json value, std::int64_t nowMs) {
    if (!value.is_object()) return std::string("Invalid data; an update is an object");
    if (value.size() > kMaxPatchKeys)
        return "Invalid data; an update may set at most " + std::to_string(kMaxPatchKeys) + " keys";
    std::vector<std::pair<DbPath, Json>> entries;
    for (auto& [key, inner] : value.get_ref<Json::object_t&>()) {
        auto relative = ParsePath(key);
        if (!relative || relative->empty()) return "Invalid data; " + key + " is not a valid path";
        if (path.size() + relative->size() + NestingDepth(inner) > kMaxDepth) return kTooDeep;
        ResolveIncrements(inner, tree.Find(Join(path, *relative)));
        if (Normalize(inner, nowMs) != NormalizeResult::Ok) return std::string("Invalid data; a key is not valid");
        entries.emplace_back(std::move(*relative), std::move(inner));
    }
    if (auto overlap = FindAncestorPair(entries))
        return "Invalid data; path " + JoinPath(entries[overlap->first].first) + " is an ancestor of " +
               JoinPath(entries[overlap->second].first);
    return WriteOp::Update(std::move(path), std::move(entries));
}

} // namespace backend::database
