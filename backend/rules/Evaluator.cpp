/*
 * Walks a parsed rule expression recursively and reduces it to one yes or no. Evaluate starts an
 * Evaluator at the top node, and Eval picks the work by node kind, calling itself for the
 * operands. Results travel as small Value objects that only point into the expression, the request
 * context, the trees or the arena, so all of these must outlive the walk. A type mismatch gives a
 * Value of kind Error, not an exception, and Evaluate answers false when the final result is one.
 */
#include "backend/rules/Evaluator.h"

#include <charconv>
#include <cmath>

namespace backend::rules {

using nlohmann::json;

// A null node has no children, so a walk can continue past a missing place without checking at
// each step.
const json* ChildNode(const json* node, std::string_view key) {
    if (!node) return nullptr;
    if (node->is_object()) {
        auto it = node->find(key);
        return it == node->end() ? nullptr : &*it;
    }
    if (node->is_array()) {
        // An array element has one spelling: "0" and "12" are indexes, while "01" and the empty
        // key find nothing.
        if (key.empty() || (key.size() > 1 && key[0] == '0')) return nullptr;
        std::size_t index = 0;
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
        // The whole key must be digits and fit: "1x" stops before its end, a huge number sets ec,
        // and an index equal to the size is already past the last element.
        if (ec != std::errc() || end != key.data() + key.size() || index >= node->size()) return nullptr;
        return &(*node)[index];
    }
    return nullptr;
}

// Other scalars count as values even when they are false, 0 or an empty string.
bool NodeExists(const json* node) {
    if (!node || node->is_null()) return false;
    if (node->is_object() || node->is_array()) return !node->empty();
    return true;
}

const TreePlace* EvaluationArena::Place(const TreePlace* parent, const json* node) {
    // _usedInBlock starts at kBlock, so the first call takes this branch too and back() has a
    // block to return. The 33rd place opens a second block and leaves the first where it is.
    if (_usedInBlock == kBlock) {
        _blocks.push_back(std::make_unique<TreePlace[]>(kBlock));
        _usedInBlock = 0;
    }
    TreePlace& place = _blocks.back()[_usedInBlock++];
    place = TreePlace{parent, node};
    return &place;
}

// Each string gets its own heap object, so growing the list moves only pointers. Stored directly
// in the vector, a short string's characters could move with it and leave earlier views dangling.
std::string_view EvaluationArena::Keep(std::string text) {
    return *_strings.emplace_back(std::make_unique<std::string>(std::move(text)));
}

namespace {

// The kind tells which of the other fields has a meaning; a default Value is an Error. text owns
// nothing, so a string built during evaluation must go through the arena's Keep before it is put
// here.
struct Value {
    // IsPrimitive tests the range from Null to String, so the order matters: a new kind belongs
    // inside that range only if rules may compare and concatenate it.
    enum class Kind : std::uint8_t { Error, Null, Boolean, Number, String, Snapshot, Json, Auth, Token, Query, Regex, Array };
    Kind kind = Kind::Error;
    bool boolean = false;
    double number = 0;
    std::string_view text;
    const TreePlace* place = nullptr;
    const Regex* regex = nullptr;
    std::int32_t node = -1; // Array: the literal's expression node

    static Value Of(Kind kind) {
        Value v;
        v.kind = kind;
        return v;
    }
    static Value Error() { return {}; }
    static Value Null() { return Of(Kind::Null); }
    static Value Bool(bool b) {
        Value v = Of(Kind::Boolean);
        v.boolean = b;
        return v;
    }
    static Value Num(double n) {
        Value v = Of(Kind::Number);
        v.number = n;
        return v;
    }
    static Value Str(std::string_view s) {
        Value v = Of(Kind::String);
        v.text = s;
        return v;
    }
    static Value Snapshot(const TreePlace* place) {
        Value v = Of(Kind::Snapshot);
        v.place = place;
        return v;
    }
    bool IsPrimitive() const { return kind >= Kind::Null && kind <= Kind::String; }
};
using Kind = Value::Kind;

// Missing nodes and empty containers become Null, which is why val() == null holds for them. Every
// number becomes a double, so integers beyond 2^53 may lose digits.
Value FromJson(const json* j) {
    if (!NodeExists(j)) return Value::Null();
    switch (j->type()) {
    case json::value_t::boolean: return Value::Bool(j->get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return Value::Num(j->get<double>());
    // get_ref yields the string inside the tree; get would return a temporary, and the view would
    // dangle.
    case json::value_t::string: return Value::Str(j->get_ref<const std::string&>());
    default: return Value::Of(Kind::Json); // an object or array: nothing a rule can compare
    }
}

// The length JavaScript gives a string: UTF-16 code units.
double Utf16Length(std::string_view s) {
    double length = 0;
    for (unsigned char c : s) {
        // Counts each byte that starts a character and skips continuation bytes. A two-byte
        // character adds 1; a four-byte one adds 1 here and 1 on the next line, 2 in all.
        if ((c & 0xC0) != 0x80) length += 1;
        if ((c & 0xF8) == 0xF0) length += 1; // four-byte sequences are surrogate pairs
    }
    return length;
}

std::string NumberText(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Add passes only primitives, so the default case stands for Null.
std::string ConcatText(const Value& v) {
    switch (v.kind) {
    case Kind::String: return std::string(v.text);
    case Kind::Number: return NumberText(v.number);
    case Kind::Boolean: return v.boolean ? "true" : "false";
    default: return "null";
    }
}

// Only ASCII letters change. The bytes of other UTF-8 characters lie outside both ranges and pass
// through unharmed.
std::string AsciiCase(std::string_view s, bool upper) {
    std::string out(s);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

class Evaluator {
public:
    Evaluator(const Expression& e, const RuleLocation& at) : _e(e), _at(at) {}

    // index must be a position in _e.nodes; the operands a, b and c and the entries of items are
    // positions in the same array.
    Value Eval(std::int32_t index) {
        const ExpressionNode& n = _e.nodes[static_cast<std::size_t>(index)];
        using NK = ExpressionNode::Kind;
        switch (n.kind) {
        case NK::Null: return Value::Null();
        case NK::Boolean: return Value::Bool(n.boolean);
        case NK::Number: return Value::Num(n.number);
        case NK::String: return Value::Str(n.text);
        case NK::Regex: {
            Value v = Value::Of(Kind::Regex);
            v.regex = &_e.regexes[n.regex];
            return v;
        }
        // The elements are not evaluated yet: the value just remembers its node, and HasChildren
        // evaluates the items itself.
        case NK::Array: {
            Value v = Value::Of(Kind::Array);
            v.node = index;
            return v;
        }
        case NK::Variable: return Variable(n);
        case NK::Member: return Member(Eval(n.a), n.text);
        // With a string key this equals the dotted form, so auth["uid"] gives what auth.uid gives;
        // a key of another kind is an error.
        case NK::Index: {
            Value key = Eval(n.b);
            if (key.kind != Kind::String) return Value::Error();
            return Member(Eval(n.a), key.text);
        }
        case NK::Call: return Call(n);
        // There is no JavaScript truthiness: !null is an error, not true.
        case NK::Not: {
            Value v = Eval(n.a);
            return v.kind == Kind::Boolean ? Value::Bool(!v.boolean) : Value::Error();
        }
        case NK::Negate: {
            Value v = Eval(n.a);
            return v.kind == Kind::Number ? Value::Num(-v.number) : Value::Error();
        }
        case NK::Binary: return Binary(n);
        // Only the chosen branch is evaluated, so an error in the other one has no effect.
        case NK::Conditional: {
            Value condition = Eval(n.a);
            if (condition.kind != Kind::Boolean) return Value::Error();
            return Eval(condition.boolean ? n.b : n.c);
        }
        }
        return Value::Error();
    }

private:
    // The context is present because Evaluate checks it. The data and root places must be set by
    // the caller even where the tree holds nothing; such a place has a null node.
    Value Variable(const ExpressionNode& n) {
        const Context& context = *_at.context;
        switch (n.variable) {
        case Variable::Auth: return context.auth ? Value::Of(Kind::Auth) : Value::Null();
        case Variable::Data: return Value::Snapshot(_at.data);
        // Without a new tree this is an error and not Null, since Null would make "newData ==
        // null" true.
        case Variable::NewData: return _at.newData ? Value::Snapshot(_at.newData) : Value::Error();
        case Variable::Root: return Value::Snapshot(_at.root);
        case Variable::Now: return Value::Num(context.nowMs);
        case Variable::Query: return Value::Of(Kind::Query);
        case Variable::Wildcard:
            if (!_at.wildcards || n.wildcard >= _at.wildcards->size()) return Value::Error();
            return Value::Str((*_at.wildcards)[n.wildcard]);
        }
        return Value::Error();
    }

    // An unknown name under auth or its token gives Null, but a member of Null itself is an error.
    // When nobody is signed in, auth.uid is therefore an error, and a rule comparing it yields
    // false unless an earlier operand decides.
    Value Member(const Value& object, std::string_view name) {
        switch (object.kind) {
        case Kind::String:
            return name == "length" ? Value::Num(Utf16Length(object.text)) : Value::Error();
        case Kind::Auth: {
            // Variable creates an Auth value only when context->auth is set, and Token values come
            // only from Auth ones, so neither case tests the optional again.
            const AuthClaims& auth = *_at.context->auth;
            if (name == "uid") return Value::Str(auth.uid);
            if (name == "provider") return Value::Str("password");
            if (name == "token") return Value::Of(Kind::Token);
            return Value::Null();
        }
        case Kind::Token: {
            const AuthClaims& auth = *_at.context->auth;
            if (name == "email") return auth.email.empty() ? Value::Null() : Value::Str(auth.email);
            if (name == "email_verified") return Value::Bool(auth.emailVerified);
            if (name == "sub") return Value::Str(auth.uid);
            // Token times are in seconds while now is in milliseconds, so a rule must scale one of
            // them before comparing.
            if (name == "iat" || name == "auth_time") return Value::Num(static_cast<double>(auth.issuedAtSeconds));
            if (name == "exp") return Value::Num(static_cast<double>(auth.expiresAtSeconds));
            return Value::Null();
        }
        case Kind::Query: return QueryMember(name);
        default: return Value::Error();
        }
    }

    Value QueryMember(std::string_view name) {
        const QueryInfo* q = _at.context->query;
        // The parameter must stay a reference: FromJson returns a view into a string, which has to
        // be the one held by the query and not a copy that ends with the lambda.
        auto optionalJson = [](const std::optional<json>& j) { return j ? FromJson(&*j) : Value::Null(); };
        auto optionalInt = [](const std::optional<int>& i) { return i ? Value::Num(*i) : Value::Null(); };
        if (name == "orderByChild")
            return q && q->orderByChild ? Value::Str(*q->orderByChild) : Value::Null();
        if (name == "orderByKey") return Value::Bool(q && q->orderByKey);
        if (name == "orderByValue") return Value::Bool(q && q->orderByValue);
        if (name == "orderByPriority") return Value::Bool(false);
        // Without a query the known bounds read as Null. Ordering Null against a number is an
        // error, so "query.limitToFirst <= 10" fails when no limit is given.
        if (!q) return name == "equalTo" || name == "startAt" || name == "endAt" || name == "limitToFirst" ||
                               name == "limitToLast"
                           ? Value::Null()
                           : Value::Error();
        if (name == "equalTo") return optionalJson(q->equalTo);
        if (name == "startAt") return optionalJson(q->startAt);
        if (name == "endAt") return optionalJson(q->endAt);
        if (name == "limitToFirst") return optionalInt(q->limitToFirst);
        if (name == "limitToLast") return optionalInt(q->limitToLast);
        return Value::Error();
    }

    // The object's kind selects the set of methods. On a missing node val() gives Null, so
    // data.val().contains("x") is an error.
    Value Call(const ExpressionNode& n) {
        Value object = Eval(n.a);
        if (object.kind == Kind::Snapshot) return SnapshotCall(object.place, n);
        if (object.kind == Kind::String) return StringCall(object.text, n);
        return Value::Error();
    }

    // child("a/b") walks one place per segment, so parent() climbs back.
    const TreePlace* Descend(const TreePlace* place, std::string_view path) {
        while (!path.empty()) {
            std::size_t slash = path.find('/');
            std::string_view key = path.substr(0, slash);
            // Empty segments are skipped, so "/a//b/" leads to the same place as "a/b". A missing
            // child still gets a place with a null node, so the result can be dereferenced and
            // parent() can climb from it.
            if (!key.empty()) place = _at.arena->Child(place, key);
            if (slash == std::string_view::npos) break;
            path.remove_prefix(slash + 1);
        }
        return place;
    }

    Value SnapshotCall(const TreePlace* place, const ExpressionNode& n) {
        const json* node = place->node;
        switch (n.method) {
        case Method::Val: return FromJson(node);
        case Method::Exists: return Value::Bool(NodeExists(node));
        case Method::GetPriority: return Value::Null();
        case Method::IsNumber: return Value::Bool(node && node->is_number());
        case Method::IsString: return Value::Bool(node && node->is_string());
        case Method::IsBoolean: return Value::Bool(node && node->is_boolean());
        case Method::Parent: return place->parent ? Value::Snapshot(place->parent) : Value::Error();
        case Method::Child:
        case Method::HasChild: {
            Value path = Eval(n.items[0]);
            if (path.kind != Kind::String) return Value::Error();
            const TreePlace* child = Descend(place, path.text);
            // child() gives a snapshot even where nothing is stored; hasChild() asks NodeExists,
            // so an empty object does not count.
            return n.method == Method::Child ? Value::Snapshot(child) : Value::Bool(NodeExists(child->node));
        }
        case Method::HasChildren: {
            // NodeExists already rules out empty containers; the type test rules out scalars,
            // which exist but have no children.
            if (n.items.empty()) return Value::Bool(NodeExists(node) && (node->is_object() || node->is_array()));
            Value list = Eval(n.items[0]);
            if (list.kind != Kind::Array) return Value::Error();
            bool all = true;
            for (std::int32_t item : _e.nodes[static_cast<std::size_t>(list.node)].items) {
                Value name = Eval(item);
                if (name.kind != Kind::String) return Value::Error();
                // A missing child does not end the loop: the remaining names are still evaluated,
                // so a later one that is not a string makes the call an error instead of false.
                all = all && NodeExists(Descend(place, name.text)->node);
            }
            return Value::Bool(all);
        }
        default: return Value::Error();
        }
    }

    Value StringCall(std::string_view s, const ExpressionNode& n) {
        switch (n.method) {
        case Method::ToLowerCase: return Value::Str(_at.arena->Keep(AsciiCase(s, false)));
        case Method::ToUpperCase: return Value::Str(_at.arena->Keep(AsciiCase(s, true)));
        case Method::Matches: {
            Value pattern = Eval(n.items[0]);
            // Only a regex literal yields the Regex kind, so a pattern given as a string is an
            // error.
            return pattern.kind == Kind::Regex ? Value::Bool(pattern.regex->Search(s)) : Value::Error();
        }
        case Method::Contains:
        case Method::BeginsWith:
        case Method::EndsWith: {
            Value part = Eval(n.items[0]);
            if (part.kind != Kind::String) return Value::Error();
            if (n.method == Method::Contains) return Value::Bool(s.find(part.text) != std::string_view::npos);
            if (n.method == Method::BeginsWith) return Value::Bool(s.substr(0, part.text.size()) == part.text);
            // The size test must come first: with a longer part the subtraction would wrap around
            // and substr would throw. BeginsWith needs no such test, because substr cuts its count
            // to what is there.
            return Value::Bool(s.size() >= part.text.size() && s.substr(s.size() - part.text.size()) == part.text);
        }
        case Method::Replace: {
            Value from = Eval(n.items[0]);
            Value to = Eval(n.items[1]);
            if (from.kind != Kind::String || to.kind != Kind::String) return Value::Error();
            // An empty search text would match without moving forward, and the loop below would
            // never end.
            if (from.text.empty()) return Value::Str(s);
            std::string out;
            std::size_t at = 0;
            // Replaces every occurrence and searches on after the matched text, so inserted text
            // is not searched again. With "X" to "-", "aXbX" has hits at 1 and 3 and becomes
            // "a-b-".
            for (std::size_t hit; (hit = s.find(from.text, at)) != std::string_view::npos; at = hit + from.text.size()) {
                out.append(s.substr(at, hit - at));
                out.append(to.text);
            }
            out.append(s.substr(at));
            return Value::Str(_at.arena->Keep(std::move(out)));
        }
        default: return Value::Error();
        }
    }

    Value Binary(const ExpressionNode& n) {
        if (n.op == Operator::And || n.op == Operator::Or) {
            Value left = Eval(n.a);
            if (left.kind != Kind::Boolean) return Value::Error();
            // A left side that settles the result is returned at once: true for ||, false for &&.
            // So "auth != null && auth.uid == $uid" stops before reading a member of Null. An
            // error on the left is not rescued by the right side.
            if (left.boolean == (n.op == Operator::Or)) return left;
            Value right = Eval(n.b);
            return right.kind == Kind::Boolean ? right : Value::Error();
        }
        Value l = Eval(n.a);
        // Errors leave here before any operator sees them, so "!=" cannot turn a failed operand
        // into true.
        if (l.kind == Kind::Error) return l;
        Value r = Eval(n.b);
        if (r.kind == Kind::Error) return r;
        switch (n.op) {
        case Operator::Equal:
        case Operator::NotEqual: {
            int equal = Equal(l, r);
            if (equal < 0) return Value::Error();
            // For different values equal is 0, so Equal gives false and NotEqual gives true. The
            // -1 case has already left as an error for both operators.
            return Value::Bool((equal == 1) == (n.op == Operator::Equal));
        }
        case Operator::Less:
        case Operator::LessEqual:
        case Operator::Greater:
        case Operator::GreaterEqual: {
            int order;
            if (l.kind == Kind::Number && r.kind == Kind::Number) {
                // NaN is neither below nor above a number, so without this line order would be 0
                // and "<=" and ">=" would hold. A rule can get NaN from 0 / 0.
                if (std::isnan(l.number) || std::isnan(r.number)) return Value::Bool(false);
                order = l.number < r.number ? -1 : l.number > r.number ? 1 : 0;
            } else if (l.kind == Kind::String && r.kind == Kind::String) {
                // Compares bytes, which for UTF-8 is code point order: "Z" sorts before "a".
                int c = l.text.compare(r.text);
                order = c < 0 ? -1 : c > 0 ? 1 : 0;
            } else {
                return Value::Error();
            }
            switch (n.op) {
            case Operator::Less: return Value::Bool(order < 0);
            case Operator::LessEqual: return Value::Bool(order <= 0);
            case Operator::Greater: return Value::Bool(order > 0);
            default: return Value::Bool(order >= 0);
            }
        }
        case Operator::Add:
            if (l.kind == Kind::Number && r.kind == Kind::Number) return Value::Num(l.number + r.number);
            // One string is enough to make this a concatenation: 1 + "a" gives "1a" and null + "a"
            // gives "nulla". Without a string, true + 1 is an error.
            if ((l.kind == Kind::String && r.IsPrimitive()) || (r.kind == Kind::String && l.IsPrimitive()))
                return Value::Str(_at.arena->Keep(ConcatText(l) + ConcatText(r)));
            return Value::Error();
        // The remaining arithmetic takes numbers only. Dividing by zero gives an infinity or NaN,
        // not an error, and the remainder keeps the sign of the left side: -7 and 3 give -1.
        default:
            if (l.kind != Kind::Number || r.kind != Kind::Number) return Value::Error();
            if (n.op == Operator::Subtract) return Value::Num(l.number - r.number);
            if (n.op == Operator::Multiply) return Value::Num(l.number * r.number);
            if (n.op == Operator::Divide) return Value::Num(l.number / r.number);
            return Value::Num(std::fmod(l.number, r.number));
        }
    }

    // 1 equal, 0 different, -1 not comparable. Anything equals null only when
    // it is null itself (so "auth != null" works); snapshots compare with
    // nothing, so a forgotten val() never grants access.
    static int Equal(const Value& l, const Value& r) {
        if (l.kind == Kind::Snapshot || r.kind == Kind::Snapshot) return -1;
        // This has to come before the primitive test, or comparing the Auth kind with null would
        // be an error.
        if (l.kind == Kind::Null || r.kind == Kind::Null) return l.kind == r.kind ? 1 : 0;
        if (!l.IsPrimitive() || !r.IsPrimitive()) return -1;
        // Kinds are not converted: 1 == "1" is false, not an error.
        if (l.kind != r.kind) return 0;
        switch (l.kind) {
        case Kind::Boolean: return l.boolean == r.boolean;
        case Kind::Number: return l.number == r.number;
        default: return l.text == r.text;
        }
    }

    const Expression& _e;
    const RuleLocation& _at;
};

} // namespace

bool Evaluate(const Expression& expression, const RuleLocation& location) {
    // Checks what the walk relies on: a negative top is no node position, and the Evaluator
    // dereferences context and arena without asking.
    if (expression.top < 0 || !location.context || !location.arena) return false;
    Value result = Evaluator(expression, location).Eval(expression.top);
    // A result such as 1 or "true" is not the boolean true and does not grant access.
    return result.kind == Kind::Boolean && result.boolean;
}

} // namespace backend::rules
