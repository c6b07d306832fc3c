#pragma once
// Paths of the realtime database tree: a list of keys from the root.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend::database {

using DbPath = std::vector<std::string>;

// How deep the tree goes, as in the hosted service: a stored value lies at
// most 32 keys below the root. Requests are held to it before anything walks
// their path or value recursively.
constexpr std::size_t kMaxDepth = 32;

// A key may not be empty, contain . $ # [ ] / or ASCII control characters,
// be longer than 768 bytes (as in the hosted service) or be other than UTF-8.
bool IsValidKey(std::string_view key);

// "/a/b", "a/b/", "/" -> segments; empty segments are skipped. Nothing when a
// segment is not a valid key.
std::optional<DbPath> ParsePath(std::string_view text);

// {"a","b"} -> "/a/b"; {} -> "/".
std::string JoinPath(const DbPath& path);

// True when `ancestor` is `path` or lies above it.
bool IsPrefix(const DbPath& ancestor, const DbPath& path);

// path with the first `count` segments removed, as "/x/y" ("/" when nothing is left).
std::string RelativePath(const DbPath& path, std::size_t count);

} // namespace backend::database
