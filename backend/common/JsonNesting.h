#pragma once
// How deeply a JSON text nests, found in one pass before it is parsed: the
// parsed value is copied, compared and written out recursively, so a body
// nested deeply enough would overflow the stack of whoever touches it.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace backend {

// How many arrays and objects the text nests at its deepest, counted up to
// `limit + 1` only (so a hostile body costs one pass up to that point).
// Brackets inside strings do not count; the text need not be valid JSON.
inline std::size_t NestingDepth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest && (deepest = depth) > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// Request bodies for the services other than the database (which holds its
// own to 32 levels) may nest this deep.
constexpr std::size_t kMaxBodyNesting = 64;

// A request body parsed as JSON; discarded (as for text that is not JSON)
// when it nests deeper than kMaxBodyNesting.
inline nlohmann::json ParseRequestJson(std::string_view text) {
    if (NestingDepth(text, kMaxBodyNesting) > kMaxBodyNesting) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

} // namespace backend
