/*
 * Parses the text of one rule by recursive descent into a flat array of nodes that refer to each
 * other by index. Parse() enters at Conditional(), control descends through one method per level
 * of precedence down to Primary(), and each level returns the index of the node for what it
 * consumed. Nodes are appended through Add(), so operands always sit before the node that uses
 * them. The parsing methods share one cursor, _i, and a fault throws an ExpressionError with a
 * column, abandoning the whole parse.
 */
#include "backend/rules/Expression.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace backend::rules {

namespace {

// Bounds the parser's own recursion, counted in Conditional() and Unary(). A parenthesis passes
// through both and costs two levels, so 49 nested pairs parse and 50 are refused; a chain of "!"
// costs one level each.
constexpr int kMaxNesting = 100;
// The evaluator recurses along the tree, so its height is bounded too.
constexpr int kMaxHeight = 256;

// The argument bounds are inclusive; Call() checks them once the list has been read.
struct MethodInfo {
    std::string_view name;
    Method method;
    int minArgs, maxArgs;
};

// Names are matched exactly, case included. They must stay distinct, because the lookup in Call()
// does not stop at the first hit.
constexpr MethodInfo kMethods[] = {
    {"val", Method::Val, 0, 0},
    {"child", Method::Child, 1, 1},
    {"parent", Method::Parent, 0, 0},
    {"hasChild", Method::HasChild, 1, 1},
    {"hasChildren", Method::HasChildren, 0, 1},
    {"exists", Method::Exists, 0, 0},
    {"getPriority", Method::GetPriority, 0, 0},
    {"isNumber", Method::IsNumber, 0, 0},
    {"isString", Method::IsString, 0, 0},
    {"isBoolean", Method::IsBoolean, 0, 0},
    {"contains", Method::Contains, 1, 1},
    {"beginsWith", Method::BeginsWith, 1, 1},
    {"endsWith", Method::EndsWith, 1, 1},
    {"matches", Method::Matches, 1, 1},
    {"replace", Method::Replace, 2, 2},
    {"toLowerCase", Method::ToLowerCase, 0, 0},
    {"toUpperCase", Method::ToUpperCase, 0, 0},
};

// Three bytes are enough because cp comes from four hexadecimal digits and cannot pass 0xFFFF. For
// 0xE9 the two-byte branch gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// '$' counts as a letter so that wildcard keys such as $uid read as one name. Postfix() has to
// refuse it again after a '.'.
bool IsIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Good for one Parse() only, since the result is moved out at the end. It keeps a view of the text
// and a reference to the scope, so both must outlive it.
class Parser {
public:
    Parser(std::string_view text, const ExpressionScope& scope) : _s(text), _scope(scope) {}

    Expression Parse() {
        _e.top = Conditional();
        SkipSpace();
        // Conditional() stops at the first token it cannot use, so leftover text is an error here
        // rather than being silently dropped.
        if (_i < _s.size()) Fail("unexpected '" + std::string(1, _s[_i]) + "'");
        // This fault concerns the rule as a whole, so it is reported at column 1 and not at the
        // cursor.
        if (!MayBeBoolean(_e.nodes[_e.top])) Fail("the rule does not evaluate to a boolean", 0);
        return std::move(_e);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const { Fail(what, _i); }
    // Takes an explicit offset for callers whose cursor has already passed the start of the faulty
    // token. Offsets count bytes from 0, columns from 1.
    [[noreturn]] void Fail(const std::string& what, std::size_t at) const {
        throw ExpressionError(what + " at column " + std::to_string(at + 1));
    }

    // A static check that refuses only what can never be boolean, such as a bare "auth" or "1 +
    // 2". Calls, members, index lookups and conditionals pass, as their type is not worked out
    // here.
    bool MayBeBoolean(const ExpressionNode& n) const {
        using K = ExpressionNode::Kind;
        switch (n.kind) {
        case K::Null: case K::Number: case K::String: case K::Regex: case K::Array: case K::Variable: case K::Negate:
            return false;
        // Relies on the order of Operator: Or through GreaterEqual yield booleans, Add onwards do
        // not. A new operator must go on the right side of that border.
        case K::Binary: return n.op <= Operator::GreaterEqual;
        default: return true;
        }
    }

    void SkipSpace() {
        while (_i < _s.size() && (_s[_i] == ' ' || _s[_i] == '\t' || _s[_i] == '\n' || _s[_i] == '\r')) ++_i;
    }
    // Matches a plain prefix with no look at what follows, so where one token begins another the
    // longer must be tried first. Leading space is skipped even when the token is not found.
    bool Accept(std::string_view token) {
        SkipSpace();
        if (_s.substr(_i, token.size()) != token) return false;
        _i += token.size();
        return true;
    }
    void Expect(std::string_view token) {
        if (!Accept(token)) Fail("expected '" + std::string(token) + "'");
    }

    // Sole way for the parser to append a node. _heights grows in step with _e.nodes, so the
    // height of a new node is one more than its tallest operand, found without walking the tree.
    std::int32_t Add(ExpressionNode node) {
        int height = 0;
        auto below = [&](std::int32_t child) {
            // Unused operands hold -1 and are passed over; a leaf therefore gets height 1.
            if (child >= 0) height = std::max(height, _heights[static_cast<std::size_t>(child)]);
        };
        below(node.a);
        below(node.b);
        below(node.c);
        for (std::int32_t item : node.items) below(item);
        // The nesting limit does not cover this: "a + b + c" is built by a loop at constant depth,
        // yet each further term makes the tree one taller. A sum of 256 plain terms fits, one of
        // 257 does not.
        if (++height > kMaxHeight) Fail("expression nested too deeply");
        _heights.push_back(height);
        _e.nodes.push_back(std::move(node));
        return static_cast<std::int32_t>(_e.nodes.size() - 1);
    }
    std::int32_t Binary(Operator op, std::int32_t a, std::int32_t b) {
        ExpressionNode n{ExpressionNode::Kind::Binary};
        n.op = op;
        n.a = a;
        n.b = b;
        return Add(std::move(n));
    }

    // Holds one level of recursion for the lifetime of a local variable, so the count drops on
    // each way out of the method.
    struct Depth {
        explicit Depth(Parser& p) : parser(p) {
            if (++parser._depth > kMaxNesting) parser.Fail("expression nested too deeply");
        }
        ~Depth() { --parser._depth; }
        Parser& parser;
    };

    // Lowest precedence. Both branches recurse to this level, which makes it group to the right:
    // "a ? b : c ? d : e" is a ? b : (c ? d : e).
    std::int32_t Conditional() {
        Depth depth(*this);
        std::int32_t condition = Or();
        if (!Accept("?")) return condition;
        ExpressionNode n{ExpressionNode::Kind::Conditional};
        n.a = condition;
        n.b = Conditional();
        Expect(":");
        n.c = Conditional();
        return Add(std::move(n));
    }

    // The binary levels loop instead of recursing, folding what they have so far into the left
    // operand. "a || b || c" becomes (a || b) || c, and "&&" binds tighter because And() supplies
    // the operands.
    std::int32_t Or() {
        std::int32_t left = And();
        while (Accept("||")) left = Binary(Operator::Or, left, And());
        return left;
    }

    std::int32_t And() {
        std::int32_t left = Equality();
        while (Accept("&&")) left = Binary(Operator::And, left, Equality());
        return left;
    }

    std::int32_t Equality() {
        std::int32_t left = Relational();
        while (true) {
            // The three-character form goes first: after a match of "==" in "===", the last '='
            // would be left over and fail as an operand. Both spellings give the same operator.
            if (Accept("===") || Accept("==")) {
                left = Binary(Operator::Equal, left, Relational());
            } else if (Accept("!==") || Accept("!=")) {
                left = Binary(Operator::NotEqual, left, Relational());
            } else {
                return left;
            }
        }
    }

    std::int32_t Relational() {
        std::int32_t left = Additive();
        while (true) {
            // "<=" and ">=" are tried before "<" and ">" for the same reason of shared prefixes.
            if (Accept("<=")) {
                left = Binary(Operator::LessEqual, left, Additive());
            } else if (Accept(">=")) {
                left = Binary(Operator::GreaterEqual, left, Additive());
            } else if (Accept("<")) {
                left = Binary(Operator::Less, left, Additive());
            } else if (Accept(">")) {
                left = Binary(Operator::Greater, left, Additive());
            } else {
                return left;
            }
        }
    }

    // A '-' met here follows a complete operand and so subtracts; one at the start of an operand
    // is left to Unary(). "10 - 4 - 3" groups as (10 - 4) - 3, and "a - -b" works.
    std::int32_t Additive() {
        std::int32_t left = Multiplicative();
        while (true) {
            if (Accept("+")) {
                left = Binary(Operator::Add, left, Multiplicative());
            } else if (Accept("-")) {
                left = Binary(Operator::Subtract, left, Multiplicative());
            } else {
                return left;
            }
        }
    }

    std::int32_t Multiplicative() {
        std::int32_t left = Unary();
        while (true) {
            if (Accept("*")) {
                left = Binary(Operator::Multiply, left, Unary());
            } else if (Accept("/")) {
                // A '/' after an operand divides, while Primary() takes one in operand position as
                // the start of a regular expression. Position alone tells them apart.
                left = Binary(Operator::Divide, left, Unary());
            } else if (Accept("%")) {
                left = Binary(Operator::Modulo, left, Unary());
            } else {
                return left;
            }
        }
    }

    // Counts depth on its own because "!!!a" recurses here without going through Conditional().
    // Postfix parts bind tighter, so "!data.exists()" negates the result of the call.
    std::int32_t Unary() {
        Depth depth(*this);
        SkipSpace();
        // The substr() test does not skip space, hence the SkipSpace() before it. A misplaced "!="
        // is not split into "!" and "=", so Primary() reports it at the '!'.
        if (_s.substr(_i, 2) != "!=" && Accept("!")) {
            ExpressionNode n{ExpressionNode::Kind::Not};
            n.a = Unary();
            return Add(std::move(n));
        }
        if (Accept("-")) {
            ExpressionNode n{ExpressionNode::Kind::Negate};
            n.a = Unary();
            return Add(std::move(n));
        }
        return Postfix(Primary());
    }

    // Wraps the object once per suffix, innermost first: data.child('a').val() becomes a Val call
    // whose object is a Child call on data. The chain is a loop, so its length is limited by the
    // height check in Add().
    std::int32_t Postfix(std::int32_t object) {
        while (true) {
            if (Accept(".")) {
                SkipSpace();
                // Remembered so that errors about the name point at it and not at the text behind
                // it.
                std::size_t at = _i;
                std::string name = Identifier();
                if (name.empty() || name[0] == '$') Fail("expected a name after '.'", at);
                if (Accept("(")) {
                    object = Call(object, name, at);
                } else {
                    ExpressionNode n{ExpressionNode::Kind::Member};
                    n.a = object;
                    n.text = std::move(name);
                    object = Add(std::move(n));
                }
            } else if (Accept("[")) {
                ExpressionNode n{ExpressionNode::Kind::Index};
                n.a = object;
                n.b = Conditional();
                Expect("]");
                object = Add(std::move(n));
            } else {
                return object;
            }
        }
    }

    // Entered with the '(' already consumed. Only the name and the argument count are checked,
    // with one extra rule for matches(); whether the object suits the method is not decided here.
    std::int32_t Call(std::int32_t object, const std::string& name, std::size_t at) {
        const MethodInfo* info = nullptr;
        for (const MethodInfo& m : kMethods)
            if (m.name == name) info = &m;
        if (!info) Fail("unknown method '" + name + "'", at);
        ExpressionNode n{ExpressionNode::Kind::Call};
        n.a = object;
        n.method = info->method;
        // An empty list has to be recognised first, since Conditional() would fail on the ')'.
        if (!Accept(")")) {
            do {
                n.items.push_back(Conditional());
            } while (Accept(","));
            Expect(")");
        }
        int count = static_cast<int>(n.items.size());
        if (count < info->minArgs || count > info->maxArgs)
            Fail("wrong number of arguments to " + name + "()", at);
        // The pattern is compiled while parsing, so it must be a literal and not a computed
        // string. The count check above guarantees that items[0] exists.
        if (info->method == Method::Matches && _e.nodes[n.items[0]].kind != ExpressionNode::Kind::Regex)
            Fail("matches() takes a regular expression literal", at);
        return Add(std::move(n));
    }

    // Returns an empty string and leaves the cursor alone when no name starts here; Postfix()
    // depends on that to report a missing name.
    std::string Identifier() {
        std::size_t start = _i;
        if (_i < _s.size() && IsIdentifierStart(_s[_i])) {
            ++_i;
            while (_i < _s.size() && IsIdentifierPart(_s[_i])) ++_i;
        }
        return std::string(_s.substr(start, _i - start));
    }

    std::int32_t Primary() {
        SkipSpace();
        if (_i >= _s.size()) Fail("unexpected end of expression");
        char c = _s[_i];
        std::size_t at = _i;
        if (c == '(') {
            ++_i;
            // Parentheses add no node: the inner index is returned as it is, so they cost nesting
            // depth but no height.
            std::int32_t inner = Conditional();
            Expect(")");
            return inner;
        }
        if (c == '[') {
            ++_i;
            ExpressionNode n{ExpressionNode::Kind::Array};
            if (!Accept("]")) {
                do {
                    // An empty array is accepted, a trailing comma is not: after the ',' another
                    // element is required and ']' is no operand.
                    n.items.push_back(Conditional());
                } while (Accept(","));
                Expect("]");
            }
            return Add(std::move(n));
        }
        if (c == '\'' || c == '"') return StringLiteral();
        if (c == '/') return RegexLiteral();
        // A leading '.' starts a number only with a digit behind it, as in ".5".
        if (IsDigit(c) || (c == '.' && _i + 1 < _s.size() && IsDigit(_s[_i + 1]))) return NumberLiteral();
        if (!IsIdentifierStart(c)) Fail("unexpected '" + std::string(1, c) + "'");
        std::string name = Identifier();
        // Starts as a variable; the branches for true, false and null change the kind before the
        // node is added.
        ExpressionNode n{ExpressionNode::Kind::Variable};
        if (name == "true" || name == "false") {
            n.kind = ExpressionNode::Kind::Boolean;
            n.boolean = name == "true";
        } else if (name == "null") {
            n.kind = ExpressionNode::Kind::Null;
        } else if (name == "auth") {
            n.variable = Variable::Auth;
        } else if (name == "data") {
            n.variable = Variable::Data;
        } else if (name == "root") {
            n.variable = Variable::Root;
        } else if (name == "now") {
            n.variable = Variable::Now;
        } else if (name == "newData") {
            // Names that exist but are not allowed in this kind of rule get their own message
            // instead of "unknown variable".
            if (!_scope.allowNewData) Fail("newData is known only in .write and .validate rules", at);
            n.variable = Variable::NewData;
        } else if (name == "query") {
            if (!_scope.allowQuery) Fail("query is known only in .read rules", at);
            n.variable = Variable::Query;
        } else if (name[0] == '$') {
            n.variable = Variable::Wildcard;
            n.wildcard = WildcardIndex(name, at);
        } else {
            Fail("unknown variable '" + name + "'", at);
        }
        return Add(std::move(n));
    }

    // Searches from the innermost key outwards, so with a repeated name the nearest one wins: for
    // $a, $b, $a the name $a gives 2. A null list means that no wildcard is known.
    std::uint32_t WildcardIndex(const std::string& name, std::size_t at) const {
        if (_scope.wildcards) {
            for (std::size_t k = _scope.wildcards->size(); k-- > 0;)
                if ((*_scope.wildcards)[k] == name) return static_cast<std::uint32_t>(k);
        }
        Fail("unknown variable '" + name + "'", at);
    }

    std::int32_t NumberLiteral() {
        std::size_t start = _i;
        while (_i < _s.size() && IsDigit(_s[_i])) ++_i;
        if (_i < _s.size() && _s[_i] == '.') {
            ++_i;
            while (_i < _s.size() && IsDigit(_s[_i])) ++_i;
        }
        if (_i < _s.size() && (_s[_i] == 'e' || _s[_i] == 'E')) {
            std::size_t mark = _i++;
            if (_i < _s.size() && (_s[_i] == '+' || _s[_i] == '-')) ++_i;
            if (_i >= _s.size() || !IsDigit(_s[_i])) {
                // An 'e' without digits is not an exponent. The cursor returns to it, and the
                // check for a following letter below then refuses the number, so "1e+" is an
                // error.
                _i = mark;
            } else {
                while (_i < _s.size() && IsDigit(_s[_i])) ++_i;
            }
        }
        ExpressionNode n{ExpressionNode::Kind::Number};
        // Conversion must use up exactly the scanned text. A value out of range, such as 1e999,
        // sets ec and is refused too. A sign never appears here, as minus becomes a Negate node.
        auto [end, ec] = std::from_chars(_s.data() + start, _s.data() + _i, n.number);
        if (ec != std::errc() || end != _s.data() + _i) Fail("bad number", start);
        if (_i < _s.size() && IsIdentifierStart(_s[_i])) Fail("bad number", start);
        return Add(std::move(n));
    }

    // Ends at the same kind of quote that opened it, so the other kind may stand inside unescaped.
    // Other bytes are copied unchanged, which carries UTF-8 through.
    std::int32_t StringLiteral() {
        std::size_t start = _i;
        char quote = _s[_i++];
        ExpressionNode n{ExpressionNode::Kind::String};
        while (true) {
            if (_i >= _s.size()) Fail("unterminated string", start);
            char c = _s[_i++];
            if (c == quote) break;
            if (c != '\\') {
                n.text += c;
                continue;
            }
            if (_i >= _s.size()) Fail("unterminated string", start);
            char e = _s[_i++];
            switch (e) {
            case 'n': n.text += '\n'; break;
            case 't': n.text += '\t'; break;
            case 'r': n.text += '\r'; break;
            case 'b': n.text += '\b'; break;
            case 'f': n.text += '\f'; break;
            case 'u': {
                std::uint32_t cp = 0;
                for (int k = 0; k < 4; ++k, ++_i) {
                    if (_i >= _s.size()) Fail("bad \\u escape", start);
                    char h = _s[_i];
                    int d = IsDigit(h) ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                    if (d < 0) Fail("bad \\u escape", _i);
                    cp = cp * 16 + static_cast<std::uint32_t>(d);
                }
                AppendUtf8(n.text, cp);
                break;
            }
            default: n.text += e; break; // \\ \' \" \/ and the rest stand for themselves
            }
        }
        return Add(std::move(n));
    }

    // Finds the end of the literal without interpreting the pattern. A '/' inside brackets does
    // not end it, so /[/]/ is a whole literal.
    std::int32_t RegexLiteral() {
        std::size_t start = _i++;
        std::string pattern;
        bool inClass = false;
        while (true) {
            if (_i >= _s.size() || _s[_i] == '\n') Fail("unterminated regular expression", start);
            char c = _s[_i++];
            if (c == '/' && !inClass) break;
            pattern += c;
            // An escape is copied as a pair, backslash included, so that \/ or \] cannot end the
            // literal or the class. Regex::Compile decodes it later.
            if (c == '\\' && _i < _s.size()) {
                pattern += _s[_i++];
            } else if (c == '[') {
                inClass = true;
            } else if (c == ']') {
                inClass = false;
            }
        }
        std::size_t flagsStart = _i;
        while (_i < _s.size() && IsIdentifierPart(_s[_i])) ++_i;
        ExpressionNode n{ExpressionNode::Kind::Regex};
        try {
            _e.regexes.push_back(Regex::Compile(pattern, _s.substr(flagsStart, _i - flagsStart)));
        } catch (const RegexError& error) {
            // Turned into an ExpressionError so that callers have one type to catch; the column is
            // that of the opening slash.
            Fail(error.what(), start);
        }
        n.regex = static_cast<std::uint32_t>(_e.regexes.size() - 1);
        return Add(std::move(n));
    }

    std::string_view _s;
    const ExpressionScope& _scope;
    std::size_t _i = 0;
    int _depth = 0;
    // Parallel to _e.nodes: the height of the subtree rooted at the node of the same index.
    std::vector<int> _heights;
    Expression _e;
};

} // namespace

// The result keeps no view of text or scope: names and strings are copied, and wildcards are
// stored as indexes.
Expression ParseExpression(std::string_view text, const ExpressionScope& scope) {
    return Parser(text, scope).Parse();
}

Expression ConstantExpression(bool value) {
    Expression e;
    ExpressionNode n{ExpressionNode::Kind::Boolean};
    n.boolean = value;
    e.nodes.push_back(std::move(n));
    // Must be set by hand, as the default of -1 refers to no node.
    e.top = 0;
    return e;
}

} // namespace backend::rules
