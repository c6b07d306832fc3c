// Regular expressions of the rules language (matches(/.../)).

#include <string>

#include <gtest/gtest.h>

#include "backend/rules/Regex.h"

namespace backend::rules {
namespace {

// Search finds a match anywhere in the subject unless ^ and $ pin it, so "b" matches "abc" and
// "^b" does not.
TEST(RuleRegexTest, SearchesLikeTheRulesLanguage) {
    struct Case {
        const char* pattern;
        const char* flags;
        std::string subject;
        bool expected;
    };
    // The literal after the accented letter is split because 'c' is a hex digit and would be read
    // as part of the escape. With the flag "i", a negated class excludes both cases, so [^a]
    // refuses "A". The two long subjects fail at their very end, which is where nested repeats
    // cost a backtracking engine the most.
    const Case cases[] = {
        {"b", "", "abc", true},
        {"^b", "", "abc", false},
        {"c$", "", "abc", true},
        {"^$", "", "", true},
        {"^abc$", "", "abcd", false},
        {"^a.c$", "", "a\xC3\xA9" "c", true}, // "." takes one code point, not one byte
        {"^a..c$", "", "a\xC3\xA9" "c", false},
        {"^[a-c]+$", "", "abcabc", true},
        {"^[a-c]+$", "", "abcd", false},
        {"^[^0-9]*$", "", "abc", true},
        {"^[^0-9]*$", "", "ab1", false},
        {"^\\d{3}-\\d{4}$", "", "555-1234", true},
        {"^\\d{3}-\\d{4}$", "", "55-1234", false},
        {"^a{2,3}$", "", "aaaa", false},
        {"^a{2,}$", "", "aaaa", true},
        {"^(ab|cd)+$", "", "abcdab", true},
        {"^(?:ab|cd)+$", "", "abce", false},
        {"^\\w+@\\w+\\.com$", "", "ana@shop.com", true},
        {"^\\S+$", "", "no space", false},
        {"^[\\w.-]+$", "", "a.b-c_d", true},
        {"^colou?r$", "", "color", true},
        {"^a*?b$", "", "aaab", true},
        {"^x{1}$", "", "x", true},
        {"a{,2}", "", "a{,2}", true}, // not a repeat: literal braces
        {"^\\/\\.$", "", "/.", true},
        {"^ABC$", "i", "abc", true},
        {"^[A-Z]+$", "i", "abc", true},
        {"^[^a]$", "i", "A", false},
        {"^(a*)*b$", "", std::string(20000, 'a'), false}, // would take forever with backtracking
        {"^(a|aa)+$", "", std::string(5000, 'a') + "b", false},
    };
    for (const Case& c : cases) {
        // Compiles the pattern anew for each row; the message shows at most 40 bytes of the
        // subject, as some are thousands long.
        EXPECT_EQ(Regex::Compile(c.pattern, c.flags).Search(c.subject), c.expected)
            << "/" << c.pattern << "/" << c.flags << " on " << c.subject.substr(0, 40);
    }
}

TEST(RuleRegexTest, RefusesWhatItCannotRun) {
    // Mixes broken syntax with features that are refused outright, such as lookahead "(?=a)" and
    // the back reference "\1". Refusing them when compiling keeps a rule from matching something
    // other than its author meant.
    const std::string patterns[] = {"(", "a)", "[abc", "*a", "a**", "^*", "\\", "[z-a]", "a{3,2}", "a{1001}",
                                    "(?=a)", "\\1", "\\b", "\\xZZ",
                                    std::string(150, '(') + "a" + std::string(150, ')')};
    for (const std::string& pattern : patterns) {
        EXPECT_THROW(Regex::Compile(pattern, ""), RegexError) << pattern;
    }
    EXPECT_THROW(Regex::Compile("a", "g"), RegexError);
    // Each count of 1000 is allowed by itself, but nested they ask for 1000 * 1000 = 1,000,000
    // copies of "a". The limit must therefore look at the whole program and not at single counts.
    EXPECT_THROW(Regex::Compile("(a{1000}){1000}", ""), RegexError); // a program too large to keep
}

} // namespace
} // namespace backend::rules
