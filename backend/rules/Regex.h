#pragma once
// The regular expressions of the rules language (`matches(/.../i)`), run by a
// small Thompson machine: matching time grows with the subject's length times
// the pattern's size, never exponentially, and no recursion follows the subject,
// so data written by clients cannot stall or crash the server.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace backend::rules {

struct RegexError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Regex {
public:
    // pattern: the text between the slashes; flags: the letters after the
    // closing slash (only "i" is known). Throws RegexError.
    static Regex Compile(std::string_view pattern, std::string_view flags);

    // True when the pattern matches somewhere in subject (anchor it with ^ and
    // $ to match the whole text). subject is UTF-8; "." is one code point.
    bool Search(std::string_view subject) const;

    struct Range {
        std::uint32_t low, high;
    };
    struct Instruction {
        enum class Op : std::uint8_t { Char, Any, Class, Split, Jump, LineStart, LineEnd, Match };
        Op op;
        bool negated = false;         // Class: matches what is outside the ranges
        std::uint32_t codePoint = 0;  // Char
        std::uint32_t x = 0, y = 0;   // Split: both targets; Jump: x
        std::uint32_t ranges = 0, rangeCount = 0; // Class: slice of _ranges
    };

private:
    std::vector<Instruction> _program;
    std::vector<Range> _ranges;
    bool _ignoreCase = false;
    friend class RegexCompiler;
};

} // namespace backend::rules
