/*
 * Decodes and encodes UTF-8 by byte offset. Next() is the base: stepping back, counting and
 * indexing all call it, so they agree on where a code point starts and on how malformed bytes
 * count.
 */
#include "engine/text/Utf8.h"

namespace engine::utf8 {

// Needs i < text.size(). For the bytes E2 96 BE the lead gives 2, then 0x96, then 0x25BE, and i
// moves by 3.
char32_t Next(std::string_view text, std::size_t& i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the number of bytes that follow; -1 marks a byte that cannot
    // start a sequence.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra == 0) {
        ++i;
        return c;
    }
    // Also catches a sequence cut off by the end of the text, before any byte past it is read.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        // Skips only the lead byte, so a valid character right after a broken sequence is still
        // decoded.
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

std::size_t Previous(std::string_view text, std::size_t i) {
    if (i == 0) return 0;
    std::size_t j = i - 1;
    int steps = 0;
    // At most three steps back, as a sequence has at most four bytes.
    while (j > 0 && steps < 3 && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) {
        --j;
        ++steps;
    }
    // Only step over continuation bytes that really belong to the lead byte at j.
    std::size_t k = j;
    Next(text, k);
    // If decoding from j does not end exactly at i, the byte before i is stray and counts alone:
    // for 'a' followed by 0x80, offset 2 goes back to 1, not 0.
    return k == i ? j : i - 1;
}

std::size_t Length(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) Next(text, i);
    return n;
}

// Walks from the start, so the cost grows with the index.
std::size_t OffsetOf(std::string_view text, std::size_t codePointIndex) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < codePointIndex && i < text.size(); ++n) Next(text, i);
    return i;
}

// Picks the shortest form by range: U+00E9 becomes C3 A9.
void Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace engine::utf8
