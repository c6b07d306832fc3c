#pragma once
// A value read from the database: its key (the last segment of its path) and
// its JSON. The text is kept as it came and shared between a node and its
// children, so a large node is not parsed into a tree up front: RawJson()
// and Children() cost nothing more, Value() parses on demand (one child's
// value is small). A snapshot without a value (a missing node) has the key,
// Exists() false and an empty RawJson().

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/Record.h"
#include "firebase/database/JsonScan.h"

namespace firebase::database {

class DataSnapshot {
public:
    DataSnapshot() = default;
    // No value.
    explicit DataSnapshot(std::string key) : _key(std::move(key)) {}
    // Checks outside text: nothing when it is not one JSON value (error says why).
    static std::optional<DataSnapshot> Parse(std::string key, std::string text, std::string* error = nullptr);
    // A value that is known to be well-formed (written by this program).
    static DataSnapshot FromJson(std::string key, const engine::json::Json& value);

    const std::string& Key() const { return _key; }
    // A value other than null.
    bool Exists() const { return _length > 0; }
    // The value as JSON text; "" when there is none.
    std::string_view RawJson() const;
    // How many bytes of the shared text follow RawJson() (a reader that looks
    // past a text's end may read them without a copy).
    std::size_t TextAfterRawJson() const { return Exists() ? _text->size() - (_offset + _length) : 0; }
    // The parsed value; null when there is none. Parsing a large node whole
    // is slow (a tree keeping key order): read its Children() instead.
    engine::json::Json Value() const;

    // The children of an object (or the elements of an array, keyed "0",
    // "1", ...), in the order of the text; none for other values.
    std::vector<DataSnapshot> Children() const;
    std::size_t ChildrenCount() const;
    bool HasChildren() const { return ChildrenCount() > 0; }
    std::optional<DataSnapshot> Child(std::string_view key) const;

    // The same value under another key.
    DataSnapshot WithKey(std::string key) const;

    // A value inside shared text (used by the clients).
    DataSnapshot(std::string key, std::shared_ptr<const std::string> text, std::size_t offset, std::size_t length);

    // visit(child) for each of Children(), without making the list.
    template <class F>
    void ForEachChild(F&& visit) const {
        for (const auto& m : Members()) visit(DataSnapshot(m.Key, _text, m.Value.Offset, m.Value.Length));
    }

private:
    // A member of an object or array value, where it lies in the whole text.
    using Member = detail::JsonMember;
    // The members of an object or array value, found once and shared by copies.
    const std::vector<Member>& Members() const;
    // The scanned members that hold a value (a member holding null does not
    // exist), moved to where they lie in the whole text: base + their offset.
    static std::shared_ptr<const std::vector<Member>> KeepMembers(std::vector<Member>&& scanned, std::size_t base);

    std::string _key;
    std::shared_ptr<const std::string> _text;
    std::size_t _offset = 0, _length = 0; // the value inside _text; length 0: no value
    mutable std::shared_ptr<const std::vector<Member>> _members;
};

} // namespace firebase::database
