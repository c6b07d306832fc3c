/*
 * Turns a write into JSON text for the journal and back, and puts it into the tree. A set and an
 * update share one form, a base path with relative entries, so Apply needs no separate case for
 * either. ToRecord marks a set with the key v and an update with u; FromRecord tells them apart by
 * those keys and normalizes the values again before handing them to Set or Update.
 */
#include "backend/database/WriteOp.h"

#include <algorithm>
#include <stdexcept>

#include "backend/database/Tree.h"

namespace backend::database {

WriteOp WriteOp::Set(DbPath path, Json value) {
    WriteOp op;
    op.path = std::move(path);
    op.entries.emplace_back(DbPath{}, std::move(value));
    return op;
}

WriteOp WriteOp::Update(DbPath path, std::vector<std::pair<DbPath, Json>> entries) {
    WriteOp op;
    op.path = std::move(path);
    op.entries = std::move(entries);
    op.isUpdate = true;
    return op;
}

// In the order of paths a path's descendants follow it directly, so
// comparing neighbours is enough.
std::optional<std::pair<std::size_t, std::size_t>> FindAncestorPair(const std::vector<std::pair<DbPath, Json>>& entries) {
    // Sorts indexes rather than entries, so the result names positions in the caller's list: for
    // b/c, a, b the order is 1, 2, 0 and the pair is 2, 0.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return entries[a].first < entries[b].first; });
    for (std::size_t i = 1; i < order.size(); ++i)
        if (IsPrefix(entries[order[i - 1]].first, entries[order[i]].first)) return std::pair(order[i - 1], order[i]);
    return std::nullopt;
}

void Apply(Tree& tree, const WriteOp& op) {
    for (const auto& [relative, value] : op.entries) {
        DbPath full = op.path;
        full.insert(full.end(), relative.begin(), relative.end());
        // Set replaces the node as it stands, so where one entry's path lies above another's the
        // later entry decides.
        tree.Set(full, value);
    }
}

std::string ToRecord(const WriteOp& op) {
    std::string out = "{\"p\":";
    out += Json(JoinPath(op.path)).dump();
    if (!op.isUpdate) {
        out += ",\"v\":";
        // Spliced in unparsed, so it must be one complete JSON value or the record cannot be read
        // back.
        if (!op.receivedText.empty()) out += op.receivedText;
        else out += op.entries.front().second.dump();
    } else {
        out += ",\"u\":{";
        bool first = true;
        for (const auto& [relative, value] : op.entries) {
            if (!first) out += ',';
            first = false;
            out += Json(JoinPath(relative)).dump();
            out += ':';
            out += value.dump();
        }
        out += '}';
    }
    out += '}';
    return out;
}

WriteOp FromRecord(const std::string& text) {
    Json record = Json::parse(text, nullptr, false);
    // With exceptions off, unparsable text gives a discarded value, which is no object and fails
    // here.
    if (!record.is_object() || !record.contains("p") || !record["p"].is_string())
        throw std::runtime_error("unreadable journal record");
    auto path = ParsePath(record["p"].get<std::string>());
    if (!path) throw std::runtime_error("journal record with a bad path");
    // Normalizing again turns a value kept as received into the stored form
    // (server values were resolved before any value was kept).
    if (record.contains("v")) {
        // The key's presence decides, not its value, so a set to null is read back as the removal
        // it was.
        Json value = std::move(record["v"]);
        if (Normalize(value, 0) != NormalizeResult::Ok) throw std::runtime_error("journal record with a bad key");
        return WriteOp::Set(std::move(*path), std::move(value));
    }
    if (!record.contains("u") || !record["u"].is_object()) throw std::runtime_error("journal record without a value");
    std::vector<std::pair<DbPath, Json>> entries;
    for (auto& [key, value] : record["u"].items()) {
        auto relative = ParsePath(key);
        if (!relative) throw std::runtime_error("journal record with a bad child path");
        if (Normalize(value, 0) != NormalizeResult::Ok) throw std::runtime_error("journal record with a bad key");
        entries.emplace_back(std::move(*relative), std::move(value));
    }
    return WriteOp::Update(std::move(*path), std::move(entries));
}

} // namespace backend::database
