#pragma once
// One rule expression (".write": "auth != null && ..."), parsed once into a
// flat tree of nodes that the evaluator walks for every request.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "backend/rules/Regex.h"

namespace backend::rules {

// A malformed expression; what() tells the fault and its column.
struct ExpressionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Variable : std::uint8_t { Auth, Data, NewData, Root, Now, Query, Wildcard };

enum class Method : std::uint8_t {
    // snapshots
    Val, Child, Parent, HasChild, HasChildren, Exists, GetPriority, IsNumber, IsString, IsBoolean,
    // strings
    Contains, BeginsWith, EndsWith, Matches, Replace, ToLowerCase, ToUpperCase,
};

enum class Operator : std::uint8_t {
    Or, And, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Add, Subtract, Multiply, Divide, Modulo,
};

struct ExpressionNode {
    enum class Kind : std::uint8_t {
        Null, Boolean, Number, String, Regex, Array, Variable, Member, Index, Call, Not, Negate, Binary, Conditional,
    } kind;
    explicit ExpressionNode(Kind k) : kind(k) {}
    bool boolean = false;      // Boolean
    double number = 0;         // Number
    std::string text;          // String literal, Member name
    Variable variable = Variable::Auth;
    std::uint32_t wildcard = 0; // Variable::Wildcard: index among the enclosing $ keys, outermost 0
    Method method = Method::Val;
    Operator op = Operator::Or;
    std::int32_t a = -1, b = -1, c = -1; // operands: object/left/condition, right/index/then, else
    std::vector<std::int32_t> items;     // Call arguments, Array elements
    std::uint32_t regex = 0;             // Regex: index into Expression::regexes
};

struct Expression {
    std::vector<ExpressionNode> nodes;
    std::vector<Regex> regexes;
    std::int32_t top = -1;
};

// What an expression may name where it stands.
struct ExpressionScope {
    const std::vector<std::string>* wildcards = nullptr; // enclosing $ keys, outermost first
    bool allowNewData = false;                          // .write and .validate
    bool allowQuery = false;                            // .read
};

// Throws ExpressionError.
Expression ParseExpression(std::string_view text, const ExpressionScope& scope);
// A rule given as a JSON boolean.
Expression ConstantExpression(bool value);

} // namespace backend::rules
