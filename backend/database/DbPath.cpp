/*
 * Turns slash-separated text into lists of keys and back and compares such lists; ParsePath puts
 * each segment it keeps to IsValidKey, while the other functions take a list as it comes.
 */
#include "backend/database/DbPath.h"

#include "backend/common/Utf8.h"

namespace backend::database {

bool IsValidKey(std::string_view key) {
    if (key.empty() || key.size() > 768) return false;
    for (unsigned char c : key) {
        if (c < 32 || c == 127 || c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/')
            return false;
    }
    return IsValidUtf8(key);
}

std::optional<DbPath> ParsePath(std::string_view text) {
    DbPath path;
    std::size_t start = 0;
    // The <= admits one more round when start equals the size: "a/" ends in an empty segment,
    // which is skipped, and "" gives the root. The last round sets start to size + 1, which ends
    // the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view segment = text.substr(start, end - start);
        if (!segment.empty()) {
            if (!IsValidKey(segment)) return std::nullopt;
            path.emplace_back(segment);
        }
        start = end + 1;
    }
    return path;
}

std::string JoinPath(const DbPath& path) {
    if (path.empty()) return "/";
    std::string out;
    for (const auto& segment : path) {
        out += '/';
        out += segment;
    }
    return out;
}

bool IsPrefix(const DbPath& ancestor, const DbPath& path) {
    if (ancestor.size() > path.size()) return false;
    for (std::size_t i = 0; i < ancestor.size(); ++i)
        if (ancestor[i] != path[i]) return false;
    return true;
}

// {"a","b","c"} with count 1 gives "/b/c"; a count of 3 or more gives "/".
std::string RelativePath(const DbPath& path, std::size_t count) {
    if (count >= path.size()) return "/";
    std::string out;
    for (std::size_t i = count; i < path.size(); ++i) {
        out += '/';
        out += path[i];
    }
    return out;
}

} // namespace backend::database
