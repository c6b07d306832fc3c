/*
 * Represents a JSON value as a range of a shared, unchanging text, so a child needs no copy of its
 * JSON. Parse keeps the member list its scan yields; a snapshot without one scans its range at the
 * first call that needs it and keeps the result. Member offsets count from the start of the whole
 * text. A null is treated as no value, both at the root and among members.
 */
#include "firebase/database/DataSnapshot.h"

#include "firebase/database/JsonScan.h"

namespace firebase::database {

DataSnapshot::DataSnapshot(std::string key, std::shared_ptr<const std::string> text, std::size_t offset,
                           std::size_t length)
    : _key(std::move(key)), _text(std::move(text)), _offset(offset), _length(length) {
    if (!_text) _length = 0;
}

std::optional<DataSnapshot> DataSnapshot::Parse(std::string key, std::string text, std::string* error) {
    detail::JsonSpan span;
    std::vector<detail::JsonMember> members;
    if (!detail::ScanJson(text, span, &members, error)) return std::nullopt;
    if (span.Kind == detail::JsonKind::Null) return DataSnapshot(std::move(key));
    // The span holds offsets rather than pointers, so moving the text leaves it right.
    DataSnapshot out(std::move(key), std::make_shared<const std::string>(std::move(text)), span.Offset, span.Length);
    out._members = KeepMembers(std::move(members), 0);
    return out;
}

DataSnapshot DataSnapshot::FromJson(std::string key, const engine::json::Json& value) {
    if (value.is_null()) return DataSnapshot(std::move(key));
    auto text = std::make_shared<const std::string>(value.dump());
    // Read beforehand, because text is moved from in the argument list below.
    std::size_t length = text->size();
    return DataSnapshot(std::move(key), std::move(text), 0, length);
}

DataSnapshot DataSnapshot::WithKey(std::string key) const {
    DataSnapshot out = *this;
    // The new key replaces only the copied one; the text stays shared.
    out._key = std::move(key);
    return out;
}

std::string_view DataSnapshot::RawJson() const {
    if (!Exists()) return {};
    return std::string_view(*_text).substr(_offset, _length);
}

engine::json::Json DataSnapshot::Value() const {
    if (!Exists()) return nullptr;
    std::string_view raw = RawJson();
    auto parsed = engine::json::Json::parse(raw.begin(), raw.end(), nullptr, false);
    // The parser is told not to throw; a range it cannot read becomes null.
    return parsed.is_discarded() ? engine::json::Json(nullptr) : parsed;
}

std::shared_ptr<const std::vector<DataSnapshot::Member>> DataSnapshot::KeepMembers(std::vector<Member>&& scanned, std::size_t base) {
    std::erase_if(scanned, [](const Member& m) { return m.Value.Kind == detail::JsonKind::Null; });
    // For a node at offset 10, a value the scan found at 5 lies at 15 in the whole text.
    for (auto& m : scanned) m.Value.Offset += base;
    // The scan grew the list by doubling; a large node keeps no such slack.
    if (scanned.capacity() - scanned.size() > 1024) scanned.shrink_to_fit();
    return std::make_shared<const std::vector<Member>>(std::move(scanned));
}

const std::vector<DataSnapshot::Member>& DataSnapshot::Members() const {
    if (_members) return *_members;
    std::vector<Member> members;
    if (Exists() && ((*_text)[_offset] == '{' || (*_text)[_offset] == '[')) {
        detail::JsonSpan span;
        // Whatever a failed scan collected is dropped; the empty list is then kept like any other,
        // so no rescan follows.
        if (!detail::ScanJson(RawJson(), span, &members, nullptr)) members.clear();
    }
    _members = KeepMembers(std::move(members), _offset);
    return *_members;
}

std::vector<DataSnapshot> DataSnapshot::Children() const {
    std::vector<DataSnapshot> out;
    const auto& members = Members();
    out.reserve(members.size());
    // Each child keeps the whole text alive and starts without a member list of its own.
    for (const auto& m : members) out.emplace_back(m.Key, _text, m.Value.Offset, m.Value.Length);
    return out;
}

std::size_t DataSnapshot::ChildrenCount() const { return Members().size(); }

// Compares key with the direct members in list order, so the first of duplicates wins and a member
// holding null is not found.
std::optional<DataSnapshot> DataSnapshot::Child(std::string_view key) const {
    for (const auto& m : Members())
        if (m.Key == key) return DataSnapshot(m.Key, _text, m.Value.Offset, m.Value.Length);
    return std::nullopt;
}

} // namespace firebase::database
