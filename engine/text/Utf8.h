#pragma once
// UTF-8 helpers: decoding code points and moving between their boundaries.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

// Decodes the code point at byte offset i and advances i past it. Malformed
// bytes read as U+FFFD, one byte at a time.
char32_t Next(std::string_view text, std::size_t& i);
// The byte offset of the code point before offset i (0 at the start).
std::size_t Previous(std::string_view text, std::size_t i);
// Number of code points.
std::size_t Length(std::string_view text);
// The byte offset of the code point with the given index (the end when past it).
std::size_t OffsetOf(std::string_view text, std::size_t codePointIndex);
void Append(std::string& out, char32_t codePoint);

} // namespace engine::utf8
