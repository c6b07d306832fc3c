#pragma once
// Splitting a request target ("/a%20b.json?orderBy=%22x%22&auth=...") into
// its percent-decoded path and query parameters.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace backend::server {

struct UrlTarget {
    std::string path;
    std::map<std::string, std::string> query;
};

// Nothing when the target is not an origin-form path, holds a broken percent
// escape or decodes to something other than UTF-8. In the query '+' reads as a space; a repeated parameter
// keeps its first value.
std::optional<UrlTarget> ParseTarget(std::string_view target);


} // namespace backend::server
