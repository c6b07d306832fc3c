/*
 * Compiles a pattern into a small program and answers whether it matches anywhere in a subject.
 * PatternParser turns the text into a tree of Node, RegexCompiler flattens the tree into
 * instructions plus a shared table of character ranges, and Search() runs them. The search follows
 * all alternatives side by side, one code point at a time, instead of backtracking, so its work is
 * bounded by program and class sizes times subject length. Pattern and subject are both decoded by
 * DecodeUtf8(), which lets them be compared as code points.
 */
#include "backend/rules/Regex.h"

#include <algorithm>
#include <memory>

namespace backend::rules {

namespace {

// Upper end of the last range when a shorthand such as \D is turned into its complement.
constexpr std::uint32_t kMaxCodePoint = 0x10FFFF;
// Counted repeats are expanded into copies and multiply when nested: (a{1000}){1000} would need a
// million instructions. Push() stops such a pattern at this size.
constexpr std::size_t kMaxProgram = 20000;
// Groups within groups. The outermost level is 0, so 100 nested groups parse and the next one is
// refused.
constexpr int kMaxNesting = 100;
constexpr int kMaxRepeat = 1000;

using Op = Regex::Instruction::Op;
using Range = Regex::Range;

// UTF-8 decoding that never fails: a byte that starts no valid sequence is
// taken as one code point of its own value.
std::uint32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // The caller must make sure that i is inside s. Each path advances i by at least one, which
    // keeps the loops around this function moving.
    unsigned char b0 = byte(i);
    // The leading bits give the sequence length; 0 marks a byte that cannot lead, such as a stray
    // continuation byte.
    int length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (length <= 1 || i + length > s.size()) {
        ++i;
        return b0;
    }
    // Masks off the length marker, leaving five, four or three payload bits. For the bytes C3 A9
    // this is 3, and (3 << 6) | 0x29 gives 0xE9.
    std::uint32_t cp = b0 & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            // Only the first byte is given up; the bytes after it are decoded afresh on the next
            // calls.
            ++i;
            return b0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += length;
    return cp;
}

// Case is folded for ASCII letters only, so the i flag has no effect on letters such as é.
std::uint32_t AsciiLower(std::uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
std::uint32_t AsciiUpper(std::uint32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// The parsed pattern, before it is flattened into instructions.
struct Node {
    enum class Kind { Empty, Char, Any, Class, Concat, Alternate, Repeat, LineStart, LineEnd } kind;
    std::uint32_t codePoint = 0;
    bool negated = false;
    std::vector<Range> ranges;
    // Parts of a Concat, branches of an Alternate, or the single body of a Repeat.
    std::vector<std::unique_ptr<Node>> children;
    int min = 0, max = -1; // Repeat; max -1 is unbounded
};

std::unique_ptr<Node> MakeNode(Node::Kind kind) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    return node;
}

// Appends to out instead of replacing it, so a shorthand can join other members of a bracketed
// class.
void AddShorthand(char letter, std::vector<Range>& out) {
    std::vector<Range> set;
    switch (letter) {
    case 'd': case 'D': set = {{'0', '9'}}; break;
    case 'w': case 'W': set = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}; break;
    default: set = {{'\t', '\r'}, {' ', ' '}}; break; // s, S
    }
    // Lowercase letters sort after uppercase ones in ASCII, so this picks \d, \w and \s, whose
    // ranges are used as they stand.
    if (letter >= 'a') {
        out.insert(out.end(), set.begin(), set.end());
        return;
    }
    // Uppercase means the complement, built from the gaps between ranges, which must therefore be
    // sorted and must not overlap. For \D the set 48 to 57 yields 0 to 47 and 58 to kMaxCodePoint.
    std::uint32_t next = 0;
    for (const Range& r : set) {
        if (r.low > next) out.push_back({next, r.low - 1});
        next = r.high + 1;
    }
    out.push_back({next, kMaxCodePoint});
}

// Recursive descent in the order Alternation, Sequence, Quantified, Atom, with a group leading
// back to Alternation. One object parses one pattern.
class PatternParser {
public:
    explicit PatternParser(std::string_view pattern) : _p(pattern) {}

    std::unique_ptr<Node> Parse() {
        auto node = Alternation(0);
        // Alternation() stops at the end or at a ')'. At the outermost level no group is open, so
        // such a ')' has no partner.
        if (_i < _p.size()) Fail("unmatched ')'");
        return node;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw RegexError("regular expression: " + what + " at offset " + std::to_string(_i));
    }
    bool AtEnd() const { return _i >= _p.size(); }
    char Peek() const { return _p[_i]; }

    std::unique_ptr<Node> Alternation(int depth) {
        if (depth > kMaxNesting) Fail("nested too deeply");
        auto first = Sequence(depth);
        // A lone branch is returned without an Alternate around it, so groups add no node of their
        // own.
        if (AtEnd() || Peek() != '|') return first;
        auto alt = MakeNode(Node::Kind::Alternate);
        alt->children.push_back(std::move(first));
        while (!AtEnd() && Peek() == '|') {
            ++_i;
            alt->children.push_back(Sequence(depth));
        }
        return alt;
    }

    // May return a Concat without children, which matches the empty string. That is how "a|" and
    // "()" are accepted.
    std::unique_ptr<Node> Sequence(int depth) {
        auto seq = MakeNode(Node::Kind::Concat);
        while (!AtEnd() && Peek() != '|' && Peek() != ')') {
            auto atom = Atom(depth);
            seq->children.push_back(Quantified(std::move(atom)));
        }
        return seq;
    }

    // One quantifier at most: "a**" is refused, as in the rules language.
    std::unique_ptr<Node> Quantified(std::unique_ptr<Node> atom) {
        if (AtEnd()) return atom;
        // These defaults already describe '*'; the other quantifiers change one or both of them.
        int min = 0, max = -1;
        char c = Peek();
        if (c == '*') {
            ++_i;
        } else if (c == '+') {
            min = 1;
            ++_i;
        } else if (c == '?') {
            max = 1;
            ++_i;
        } else if (c != '{' || !CountedRepeat(min, max)) {
            return atom;
        }
        if (atom->kind == Node::Kind::LineStart || atom->kind == Node::Kind::LineEnd) Fail("nothing to repeat");
        if (!AtEnd() && Peek() == '?') ++_i; // lazy: the same for a yes/no match
        auto repeat = MakeNode(Node::Kind::Repeat);
        repeat->min = min;
        repeat->max = max;
        repeat->children.push_back(std::move(atom));
        return repeat;
    }

    // {n}, {n,}, {n,m}; a brace that starts none of these is a literal "{".
    bool CountedRepeat(int& min, int& max) {
        // Looks ahead with its own index, so giving up leaves _i untouched. The values written to
        // min and max are then ignored by the caller.
        std::size_t j = _i + 1;
        auto number = [&](int& out) {
            std::size_t start = j;
            long value = 0;
            while (j < _p.size() && _p[j] >= '0' && _p[j] <= '9') {
                // Stops growing at 1001, which prevents overflow on long digit strings and still
                // exceeds the limit tested below. {99999} runs 9, 99, 999, 1001, 1001.
                value = std::min<long>(value * 10 + (_p[j] - '0'), kMaxRepeat + 1);
                ++j;
            }
            out = static_cast<int>(value);
            return j > start;
        };
        if (!number(min)) return false;
        // {n} means exactly n. A comma makes the upper bound open until a second number replaces
        // it, so {2,} is 2 to unbounded, while {,5} has failed already.
        max = min;
        if (j < _p.size() && _p[j] == ',') {
            ++j;
            max = -1;
            if (j < _p.size() && _p[j] != '}' && !number(max)) return false;
        }
        if (j >= _p.size() || _p[j] != '}') return false;
        if (min > kMaxRepeat || max > kMaxRepeat) Fail("repeat count over 1000");
        if (max != -1 && max < min) Fail("repeat range out of order");
        _i = j + 1;
        return true;
    }

    // Called only with a character at hand that is neither '|' nor ')'; Sequence() checks both.
    std::unique_ptr<Node> Atom(int depth) {
        char c = Peek();
        switch (c) {
        case '(': {
            ++_i;
            // Nothing is captured, so "(" and "(?:" produce the same tree. Other "(?" forms,
            // lookahead among them, are refused.
            if (_p.substr(_i, 2) == "?:") {
                _i += 2;
            } else if (!AtEnd() && Peek() == '?') {
                Fail("unsupported group");
            }
            auto inner = Alternation(depth + 1);
            if (AtEnd() || Peek() != ')') Fail("missing ')'");
            ++_i;
            return inner;
        }
        case '[': return CharacterClass();
        case '.': ++_i; return MakeNode(Node::Kind::Any);
        case '^': ++_i; return MakeNode(Node::Kind::LineStart);
        case '$': ++_i; return MakeNode(Node::Kind::LineEnd);
        // Reached by a quantifier with nothing before it, and by the second one in "a**", since
        // Quantified() takes just one.
        case '*': case '+': case '?': Fail("nothing to repeat");
        case '\\': {
            auto node = MakeNode(Node::Kind::Char);
            std::vector<Range> shorthand;
            // The node starts as a Char and becomes a Class when Escape() reports a shorthand.
            if (Escape(node->codePoint, shorthand)) return node;
            node->kind = Node::Kind::Class;
            node->ranges = std::move(shorthand);
            return node;
        }
        default: {
            auto node = MakeNode(Node::Kind::Char);
            // Reads a whole code point, not a byte, so a quantifier after é repeats the letter and
            // not its last byte.
            node->codePoint = DecodeUtf8(_p, _i);
            return node;
        }
        }
    }

    // After a backslash: a single code point (true) or a shorthand class
    // such as \d (false, its ranges in shorthand).
    bool Escape(std::uint32_t& codePoint, std::vector<Range>& shorthand) {
        ++_i;
        if (AtEnd()) Fail("trailing backslash");
        char c = Peek();
        ++_i;
        switch (c) {
        case 'd': case 'D': case 'w': case 'W': case 's': case 'S':
            AddShorthand(c, shorthand);
            return false;
        case 'n': codePoint = '\n'; return true;
        case 't': codePoint = '\t'; return true;
        case 'r': codePoint = '\r'; return true;
        case 'f': codePoint = '\f'; return true;
        case 'v': codePoint = '\v'; return true;
        case '0': codePoint = 0; return true;
        case 'x': codePoint = Hex(2); return true;
        case 'u': codePoint = Hex(4); return true;
        default:
            // Letters and digits without a meaning here are errors rather than literals. This
            // refuses \1 and, outside a class, \b, instead of quietly matching something else.
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '1' && c <= '9'))
                Fail(std::string("unsupported escape \\") + c);
            // Steps back to the character after the backslash, so that one of several bytes is
            // decoded as a whole.
            --_i;
            codePoint = DecodeUtf8(_p, _i);
            return true;
        }
    }

    // Needs exactly this many digits: \x41 is 4 * 16 + 1 = 65, and \x4 followed by the end of the
    // pattern is an error.
    std::uint32_t Hex(int digits) {
        std::uint32_t value = 0;
        for (int k = 0; k < digits; ++k, ++_i) {
            if (AtEnd()) Fail("short hexadecimal escape");
            char c = Peek();
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) Fail("bad hexadecimal escape");
            value = value * 16 + static_cast<std::uint32_t>(d);
        }
        return value;
    }

    std::unique_ptr<Node> CharacterClass() {
        ++_i; // [
        auto node = MakeNode(Node::Kind::Class);
        if (!AtEnd() && Peek() == '^') {
            node->negated = true;
            ++_i;
        }
        bool first = true;
        while (true) {
            if (AtEnd()) Fail("missing ']'");
            // A ']' directly after "[" or "[^" is a member, not the end: []a] matches ']' or 'a'.
            if (Peek() == ']' && !first) break;
            first = false;
            std::uint32_t low = 0;
            // A shorthand has already put its ranges into the node and cannot begin a range, so a
            // '-' after it is read as the next member.
            if (!ClassMember(low, node->ranges)) continue;
            std::uint32_t high = low;
            // A '-' right before ']' stands for itself, as in [a-]; otherwise it joins two members
            // into an inclusive range.
            if (_i + 1 < _p.size() && Peek() == '-' && _p[_i + 1] != ']') {
                ++_i;
                std::vector<Range> shorthand;
                if (!ClassMember(high, shorthand)) Fail("class range ends in a shorthand");
                if (high < low) Fail("class range out of order");
            }
            node->ranges.push_back({low, high});
        }
        ++_i; // ]
        return node;
    }

    // The caller ensures that a character is left. True means one code point, which may begin or
    // end a range; false means a shorthand, added to ranges.
    bool ClassMember(std::uint32_t& codePoint, std::vector<Range>& ranges) {
        if (Peek() == '\\') {
            if (_i + 1 < _p.size() && _p[_i + 1] == 'b') { // backspace inside a class
                _i += 2;
                codePoint = '\b';
                return true;
            }
            return Escape(codePoint, ranges);
        }
        codePoint = DecodeUtf8(_p, _i);
        return true;
    }

    std::string_view _p;
    std::size_t _i = 0;
};

} // namespace

class RegexCompiler {
public:
    explicit RegexCompiler(Regex& regex) : _r(regex) {}

    // The code for a node starts at the current end of the program and, when it succeeds, falls
    // through to the instruction after it. Concat therefore only needs to emit its parts in order.
    void Emit(const Node& node) {
        switch (node.kind) {
        case Node::Kind::Empty: break;
        case Node::Kind::Char: Push({Op::Char, false, node.codePoint}); break;
        case Node::Kind::Any: Push({Op::Any}); break;
        case Node::Kind::LineStart: Push({Op::LineStart}); break;
        case Node::Kind::LineEnd: Push({Op::LineEnd}); break;
        case Node::Kind::Class: {
            Regex::Instruction in{Op::Class, node.negated};
            // The instruction stores a position in the shared table, so it must be taken before
            // this class adds its own ranges.
            in.ranges = static_cast<std::uint32_t>(_r._ranges.size());
            in.rangeCount = static_cast<std::uint32_t>(node.ranges.size());
            _r._ranges.insert(_r._ranges.end(), node.ranges.begin(), node.ranges.end());
            Push(in);
            break;
        }
        case Node::Kind::Concat:
            for (const auto& child : node.children) Emit(*child);
            break;
        case Node::Kind::Alternate: {
            // split a, next; a; jump end; next: split b, ...; last
            std::vector<std::size_t> jumps;
            for (std::size_t k = 0; k + 1 < node.children.size(); ++k) {
                // Targets are filled in later by index, because pushing may move the program in
                // memory. For "a|b": 0 split to 1 or 3, 1 a, 2 jump to 4, 3 b.
                std::size_t split = Push({Op::Split});
                _r._program[split].x = Here();
                Emit(*node.children[k]);
                jumps.push_back(Push({Op::Jump}));
                _r._program[split].y = Here();
            }
            Emit(*node.children.back());
            for (std::size_t j : jumps) _r._program[j].x = Here();
            break;
        }
        case Node::Kind::Repeat: EmitRepeat(*node.children.front(), node.min, node.max); break;
        }
    }

private:
    // Writes min mandatory copies of the body, then either a loop or max - min optional ones. For
    // a{2,4}: 0 a, 1 a, 2 split to 3 or 6, 3 a, 4 split to 5 or 6, 5 a.
    void EmitRepeat(const Node& body, int min, int max) {
        for (int k = 0; k < min; ++k) Emit(body);
        if (max == -1) {
            // The loop for a* is: 0 split to 1 or 3, 1 a, 2 jump to 0. A body that can match
            // nothing may circle here without input; the seen marks in Search() end that.
            std::size_t split = Push({Op::Split});
            _r._program[split].x = Here();
            Emit(body);
            Regex::Instruction back{Op::Jump};
            back.x = static_cast<std::uint32_t>(split);
            Push(back);
            _r._program[split].y = Here();
            return;
        }
        std::vector<std::size_t> splits;
        for (int k = min; k < max; ++k) {
            splits.push_back(Push({Op::Split}));
            _r._program[splits.back()].x = Here();
            Emit(body);
        }
        // Skipping one optional copy skips the rest too, so all splits leave to the same place.
        for (std::size_t s : splits) _r._program[s].y = Here();
    }

    std::uint32_t Here() const { return static_cast<std::uint32_t>(_r._program.size()); }

    // Returns the index of the new instruction, which callers keep to set its targets later.
    std::size_t Push(Regex::Instruction in) {
        if (_r._program.size() >= kMaxProgram) throw RegexError("regular expression: pattern too large");
        _r._program.push_back(in);
        return _r._program.size() - 1;
    }

    Regex& _r;
};

Regex Regex::Compile(std::string_view pattern, std::string_view flags) {
    Regex regex;
    // 'i' is the one flag known; repeating it changes nothing.
    for (char f : flags) {
        if (f != 'i') throw RegexError(std::string("regular expression: unsupported flag '") + f + "'");
        regex._ignoreCase = true;
    }
    auto tree = PatternParser(pattern).Parse();
    RegexCompiler compiler(regex);
    compiler.Emit(*tree);
    // Ends each program, so the instruction after a matched one always exists, and jumps to the
    // end of the pattern land here.
    regex._program.push_back({Op::Match});
    return regex;
}

namespace {

// Both bounds are inclusive, and the ranges may overlap or come in any order.
bool InRanges(const Range* ranges, std::uint32_t count, std::uint32_t c) {
    for (std::uint32_t k = 0; k < count; ++k)
        if (c >= ranges[k].low && c <= ranges[k].high) return true;
    return false;
}

} // namespace

bool Regex::Search(std::string_view subject) const {
    const std::size_t size = _program.size();
    std::vector<std::uint32_t> current, next, stack;
    // An instruction is marked for the current position when its entry equals stamp. Raising stamp
    // clears all marks at once, and starting from 1 keeps the initial zeros unmarked.
    std::vector<std::uint32_t> seen(size, 0);
    std::uint32_t stamp = 0;
    current.reserve(size);
    next.reserve(size);

    // Adds pc and everything reachable from it without consuming input.
    auto follow = [&](std::vector<std::uint32_t>& list, std::uint32_t start, std::size_t at) {
        stack.push_back(start);
        while (!stack.empty()) {
            std::uint32_t pc = stack.back();
            stack.pop_back();
            // Keeps an instruction from being listed twice for one position, which bounds the
            // lists by the program size and stops loops that consume nothing.
            if (seen[pc] == stamp) continue;
            seen[pc] = stamp;
            const Instruction& in = _program[pc];
            switch (in.op) {
            case Op::Jump: stack.push_back(in.x); break;
            case Op::Split: stack.push_back(in.y); stack.push_back(in.x); break;
            // The anchors mean the start and end of the whole subject, not of its lines. When the
            // test fails, this path simply ends.
            case Op::LineStart: if (at == 0) stack.push_back(pc + 1); break;
            case Op::LineEnd: if (at == subject.size()) stack.push_back(pc + 1); break;
            // May leave entries on the shared stack; that is harmless because each caller returns
            // from Search() at once.
            case Op::Match: return true;
            default: list.push_back(pc); break;
            }
        }
        return false;
    };

    auto accepts = [&](const Instruction& in, std::uint32_t c) {
        switch (in.op) {
        case Op::Any: return c != '\n' && c != '\r';
        case Op::Char:
            return c == in.codePoint || (_ignoreCase && AsciiLower(c) == AsciiLower(in.codePoint));
        case Op::Class: {
            const Range* ranges = _ranges.data() + in.ranges;
            // With the i flag the character is tried as it is and in both cases, and negation
            // comes last. So [^a] with i refuses 'A', whose lowercase form is inside.
            bool inside = InRanges(ranges, in.rangeCount, c) ||
                          (_ignoreCase && (InRanges(ranges, in.rangeCount, AsciiLower(c)) ||
                                           InRanges(ranges, in.rangeCount, AsciiUpper(c))));
            return inside != in.negated;
        }
        default: return false;
        }
    };

    std::size_t at = 0;
    ++stamp;
    // A pattern that can match nothing, such as a*, succeeds here before any input is read, even
    // for an empty subject.
    if (follow(current, 0, 0)) return true;
    while (at < subject.size()) {
        std::size_t after = at;
        std::uint32_t c = DecodeUtf8(subject, after);
        // One stamp covers all follow() calls for the new position, so paths that meet at the same
        // instruction merge.
        ++stamp;
        next.clear();
        for (std::uint32_t pc : current)
            if (accepts(_program[pc], c) && follow(next, pc + 1, after)) return true;
        // Starting afresh after each code point makes the search unanchored. A pattern beginning
        // with '^' gains nothing from it, as the position is no longer 0.
        if (follow(next, 0, after)) return true; // a match may also start here
        current.swap(next);
        at = after;
    }
    return false;
}

} // namespace backend::rules
