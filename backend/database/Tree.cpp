/*
 * Finds and replaces nodes of the in-memory JSON tree by path, taking one key per level from the
 * root. A write creates missing ancestors on the way down and removes emptied ones on the way back
 * up.
 */
#include "backend/database/Tree.h"

namespace backend::database {

const Json* FindIn(const Json& root, const DbPath& path) {
    const Json* node = &root;
    for (const auto& key : path) {
        if (!node->is_object()) return nullptr;
        const auto& map = node->get_ref<const Json::object_t&>();
        auto it = map.find(key);
        if (it == map.end()) return nullptr;
        node = &it->second;
    }
    // The root of an empty database is null and counts as missing, like an absent key.
    return node->is_null() ? nullptr : node;
}

namespace {

// Returns true when `node` is left empty and must be removed by its parent.
bool SetAt(Json& node, const DbPath& path, std::size_t depth, Json& value) {
    if (depth == path.size()) {
        node = std::move(value);
        return node.is_null();
    }
    if (!node.is_object()) {
        // Removing something below a scalar changes nothing, whereas writing below one replaces
        // the scalar with an object.
        if (value.is_null()) return node.is_null();
        node = Json::object();
    }
    auto& map = node.get_ref<Json::object_t&>();
    auto it = map.find(path[depth]);
    if (it == map.end()) {
        if (value.is_null()) return map.empty();
        it = map.emplace(path[depth], Json()).first;
    }
    // Removing /a/b from {"a":{"b":1}} erases b, which leaves a empty, so a is erased too and the
    // root becomes null.
    if (SetAt(it->second, path, depth + 1, value)) map.erase(it);
    if (map.empty()) {
        node = nullptr;
        return true;
    }
    return false;
}

} // namespace

void SetIn(Json& root, const DbPath& path, Json value) {
    SetAt(root, path, 0, value);
}

const Json* Tree::Find(const DbPath& path) const {
    return FindIn(_root, path);
}

Json Tree::Get(const DbPath& path) const {
    const Json* node = Find(path);
    return node ? *node : Json();
}

void Tree::Set(const DbPath& path, Json value) {
    SetIn(_root, path, std::move(value));
}

} // namespace backend::database
