#include "firebase/database/NodeCache.h"

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "firebase/database/JsonScan.h"

namespace firebase::database::detail {
namespace {

using Json = engine::json::Json;

// Accepts the canonical spelling only: "0" and "12" pass, "007" does not, since as a key it
// differs from "7". Nine digits at most keep strtoul within range. index is left alone when the
// answer is false.
bool IsIndex(const std::string& segment, std::size_t& index) {
    if (segment.empty() || segment.size() > 9) return false;
    if (!std::all_of(segment.begin(), segment.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    if (segment.size() > 1 && segment[0] == '0') return false;
    index = static_cast<std::size_t>(std::strtoul(segment.c_str(), nullptr, 10));
    return true;
}

// Zero, false and the empty string are real values and do not count as empty.
bool IsEmptyValue(const Json& value) {
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
}

// Writes value at path[at...] inside node; a null value deletes, and
// containers left empty go with it (an empty node is no node).
void SetAt(Json& node, const std::vector<std::string>& path, std::size_t at, const Json& value) {
    if (at == path.size()) {
        node = value;
        return;
    }
    const std::string& segment = path[at];
    std::size_t index = 0;
    if (node.is_array() && IsIndex(segment, index)) {
        if (index >= node.size()) {
            // Checked before the padding, so that a deletion past the end cannot grow the array.
            if (value.is_null()) return;
            while (node.size() <= index) node.push_back(nullptr);
        }
        SetAt(node[index], path, at + 1, value);
        // An emptied element becomes null instead of being erased, so later ones keep their index:
        // deleting 1 from [1,2,3] gives [1,null,3]. Nulls at the end are then trimmed, so deleting
        // 2 gives [1,2].
        if (IsEmptyValue(node[index])) node[index] = nullptr;
        while (!node.empty() && node.back().is_null()) node.erase(node.size() - 1);
        return;
    }
    if (!node.is_object()) {
        if (value.is_null()) return; // nothing there to delete
        node = Json::object();
    }
    SetAt(node[segment], path, at + 1, value);
    // Indexing a missing member creates it as null, so this also cleans up after a deletion that
    // found nothing.
    if (IsEmptyValue(node[segment])) node.erase(segment);
}

using Children = std::vector<DataSnapshot>;

bool KeyBefore(const DataSnapshot& a, const DataSnapshot& b) { return a.Key() < b.Key(); }

Children::const_iterator LowerBound(const Children& children, const std::string& key) {
    return std::lower_bound(children.begin(), children.end(), key, [](const DataSnapshot& child, const std::string& k) { return child.Key() < k; });
}

const DataSnapshot* FindChild(const Children& children, const std::string& key) {
    auto it = LowerBound(children, key);
    return it != children.end() && it->Key() == key ? &*it : nullptr;
}

std::optional<DataSnapshot> Find(const Children& children, const std::string& key) {
    const DataSnapshot* child = FindChild(children, key);
    if (!child) return std::nullopt;
    return *child;
}

void InsertOrAssign(Children& children, DataSnapshot value) {
    auto at = children.begin() + (LowerBound(children, value.Key()) - children.begin());
    if (at != children.end() && at->Key() == value.Key()) *at = std::move(value);
    else children.insert(at, std::move(value));
}

void Erase(Children& children, const std::string& key) {
    auto at = LowerBound(children, key);
    if (at != children.end() && at->Key() == key) children.erase(at);
}

// Orders children by key (a server sends them ordered: checked, not
// sorted again); of a key given twice the last value counts.
void OrderByKey(Children& children) {
    const bool strictlyOrdered =
        std::adjacent_find(children.begin(), children.end(), [](const DataSnapshot& a, const DataSnapshot& b) { return !KeyBefore(a, b); }) ==
        children.end();
    if (strictlyOrdered) return;
    std::stable_sort(children.begin(), children.end(), KeyBefore);
    Children kept;
    kept.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i)
        if (i + 1 == children.size() || children[i + 1].Key() != children[i].Key()) kept.push_back(std::move(children[i]));
    children = std::move(kept);
}

// A removed child is reported with its last value, the others with their new one. A child missing
// both times, or equal, is not reported.
void Diff(const std::optional<DataSnapshot>& before, const std::optional<DataSnapshot>& after, NodeChanges& changes) {
    if (before && !after) changes.Removed.push_back(*before);
    else if (!before && after) changes.Added.push_back(*after);
    else if (before && after && !SameValue(*before, *after)) changes.Changed.push_back(*after);
}

} // namespace

// Empty segments vanish, so "/Cart//c1/" gives "Cart" and "c1", and "" gives an empty list, which
// stands for the node itself.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) out.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

// Identical text is the quick way out; otherwise both are parsed, so {"a":1,"b":2} equals
// {"b":2,"a":1}. Text that cannot be parsed counts as different.
bool SameValue(const DataSnapshot& a, const DataSnapshot& b) {
    if (a.Exists() != b.Exists()) return false;
    if (a.RawJson() == b.RawJson()) return true;
    // Different text may still be the same value; compare without key order.
    std::string_view ta = a.RawJson(), tb = b.RawJson();
    auto va = nlohmann::json::parse(ta.begin(), ta.end(), nullptr, false);
    auto vb = nlohmann::json::parse(tb.begin(), tb.end(), nullptr, false);
    return !va.is_discarded() && !vb.is_discarded() && va == vb;
}

NodeChanges NodeCache::Put(const std::vector<std::string>& path, const DataSnapshot& value) {
    if (path.empty()) return PutNode(value);
    return Apply({{path, value}});
}

// Each member is a write of its own and children not named stay as they are, unlike Put, which
// replaces the whole value at path. A member key may itself be a path: "c1/qty" is split and
// appended to path.
NodeChanges NodeCache::Patch(const std::vector<std::string>& path, const DataSnapshot& data) {
    std::vector<Write> writes;
    for (const DataSnapshot& member : data.Children()) {
        std::vector<std::string> full = path;
        for (auto& segment : SplitPath(member.Key())) full.push_back(std::move(segment));
        // Apply takes the front of every path, so an empty one must never reach it.
        if (full.empty()) continue;
        writes.push_back({std::move(full), member});
    }
    // Members holding null are deletions; Children() leaves them out.
    std::vector<JsonMember> members;
    JsonSpan span;
    if (data.Exists() && ScanJson(data.RawJson(), span, &members, nullptr)) {
        for (const auto& m : members) {
            if (m.Value.Kind != JsonKind::Null) continue;
            std::vector<std::string> full = path;
            for (auto& segment : SplitPath(m.Key)) full.push_back(std::move(segment));
            // A snapshot built from a key alone has no value, which Apply treats as a deletion.
            // These come after the other writes.
            if (!full.empty()) writes.push_back({std::move(full), DataSnapshot(m.Key)});
        }
    }
    if (writes.empty()) return {};
    return Apply(writes);
}

NodeChanges NodeCache::PutNode(const DataSnapshot& value) {
    NodeChanges changes;
    changes.ValueChanged = !_loaded;
    _loaded = true;

    auto before = std::move(_children);
    _children.clear();
    std::optional<DataSnapshot> scalarBefore = std::move(_scalar);
    _scalar.reset();
    _array = false;

    if (value.Exists()) {
        char first = value.RawJson().front();
        if (first == '{' || first == '[') {
            _array = first == '[';
            _children.reserve(value.ChildrenCount());
            value.ForEachChild([this](DataSnapshot child) { _children.push_back(std::move(child)); });
            OrderByKey(_children);
        } else {
            _scalar = value;
        }
    }

    for (const auto& old : before)
        if (!FindChild(_children, old.Key())) changes.Removed.push_back(old);
    for (const auto& now : _children) {
        const DataSnapshot* old = FindChild(before, now.Key());
        if (!old) changes.Added.push_back(now);
        else if (!SameValue(*old, now)) changes.Changed.push_back(now);
    }
    bool scalarChanged = scalarBefore.has_value() != _scalar.has_value() ||
                         (scalarBefore && !SameValue(*scalarBefore, *_scalar));
    if (scalarChanged || !changes.Removed.empty() || !changes.Added.empty() || !changes.Changed.empty())
        changes.ValueChanged = true;
    return changes;
}

NodeChanges NodeCache::Apply(const std::vector<Write>& writes) {
    NodeChanges changes;
    _loaded = true;
    // The children touched, with their values before.
    std::vector<std::pair<std::string, std::optional<DataSnapshot>>> touched;
    for (const Write& w : writes) {
        const std::string& key = w.path.front();
        if (std::none_of(touched.begin(), touched.end(), [&](const auto& t) { return t.first == key; }))
            touched.emplace_back(key, Find(_children, key));
    }
    if (_scalar) {
        // Writing below a node that held a plain value makes it a node with children.
        _scalar.reset();
        changes.ValueChanged = true;
    }
    for (const Write& w : writes) {
        const std::string& key = w.path.front();
        if (w.path.size() == 1) {
            if (w.value.Exists()) InsertOrAssign(_children, w.value.WithKey(key));
            else Erase(_children, key);
            continue;
        }
        const DataSnapshot* existing = FindChild(_children, key);
        Json child = existing ? existing->Value() : Json(nullptr);
        SetAt(child, w.path, 1, w.value.Value());
        if (IsEmptyValue(child)) Erase(_children, key);
        else InsertOrAssign(_children, DataSnapshot::FromJson(key, child));
    }
    for (const auto& [key, before] : touched) Diff(before, Find(_children, key), changes);
    if (!changes.Removed.empty() || !changes.Added.empty() || !changes.Changed.empty()) changes.ValueChanged = true;
    return changes;
}

DataSnapshot NodeCache::Value(const std::string& key) const {
    if (_scalar) return _scalar->WithKey(key);
    if (_children.empty()) return DataSnapshot(key);
    std::string text;
    std::size_t size = 2;
    for (const auto& child : _children) size += child.Key().size() + child.RawJson().size() + 4;
    text.reserve(size);
    bool dense = _array;
    std::vector<std::pair<std::size_t, const DataSnapshot*>> elements;
    if (dense) {
        for (const auto& child : _children) {
            std::size_t index = 0;
            if (!IsIndex(child.Key(), index)) {
                dense = false;
                break;
            }
            elements.emplace_back(index, &child);
        }
    }
    if (dense) {
        std::sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        text += '[';
        std::size_t next = 0;
        for (const auto& [index, child] : elements) {
            for (; next < index; ++next) text += next ? ",null" : "null";
            if (next) text += ',';
            text += child->RawJson();
            ++next;
        }
        text += ']';
    } else {
        text += '{';
        bool first = true;
        for (const auto& child : _children) {
            if (!first) text += ',';
            first = false;
            text += QuoteJson(child.Key());
            text += ':';
            text += child.RawJson();
        }
        text += '}';
    }
    auto shared = std::make_shared<const std::string>(std::move(text));
    std::size_t length = shared->size();
    return DataSnapshot(key, std::move(shared), 0, length);
}

} // namespace firebase::database::detail
