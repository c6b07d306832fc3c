#pragma once
// A validating pass over JSON text that finds where values lie without
// building a tree: the database's large nodes stay text until a piece of
// them is needed. Strict RFC 8259 (UTF-8 checked, escapes checked, nesting
// at most kMaxDepth deep).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace firebase::database::detail {

enum class JsonKind { Null, Boolean, Number, String, Array, Object };

struct JsonSpan {
    std::size_t Offset = 0;
    std::size_t Length = 0;
    JsonKind Kind = JsonKind::Null;
};

// A member of an object (Key decoded) or an element of an array (Key "0", "1", ...).
struct JsonMember {
    std::string Key;
    JsonSpan Value;
};

constexpr int kMaxDepth = 512;

// Checks that text holds exactly one JSON value, whitespace around it
// allowed. value: where it lies. members, when given: the immediate members
// of an object or array value (offsets within text).
bool ScanJson(std::string_view text, JsonSpan& value, std::vector<JsonMember>* members, std::string* error);

// A JSON string literal for text.
std::string QuoteJson(std::string_view text);

} // namespace firebase::database::detail
