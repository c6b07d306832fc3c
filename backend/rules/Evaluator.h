#pragma once
// Evaluates parsed rule expressions against the trees of one request. Nothing
// is copied out of the trees: snapshots are pointers into them, and strings
// built on the way live in an arena that ends with the access check.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/rules/Expression.h"
#include "backend/rules/RuleSet.h"

namespace backend::rules {

// A place in one of the trees: the node found there (nothing when the path
// leads nowhere) and the place above it, for parent().
struct TreePlace {
    const TreePlace* parent = nullptr;
    const nlohmann::json* node = nullptr;
};

// The child of node named key: an object member, or an array element when key
// is an index. Nothing for a missing child.
const nlohmann::json* ChildNode(const nlohmann::json* node, std::string_view key);
// Whether a node holds a value: null and empty objects or arrays do not.
bool NodeExists(const nlohmann::json* node);

// What one access check allocates while it evaluates.
class EvaluationArena {
public:
    const TreePlace* Place(const TreePlace* parent, const nlohmann::json* node);
    const TreePlace* Child(const TreePlace* place, std::string_view key) {
        return Place(place, ChildNode(place->node, key));
    }
    std::string_view Keep(std::string text);

private:
    // Places come in blocks that never move, so pointers to them stay valid;
    // the first block is only allocated when a check needs a place.
    static constexpr std::size_t kBlock = 32;
    std::vector<std::unique_ptr<TreePlace[]>> _blocks;
    std::size_t _usedInBlock = kBlock;
    std::vector<std::unique_ptr<std::string>> _strings;
};

// Where a rule is evaluated.
struct RuleLocation {
    const Context* context = nullptr;
    const TreePlace* root = nullptr;    // the old tree's root
    const TreePlace* data = nullptr;    // the rule's node in the old tree
    const TreePlace* newData = nullptr; // the rule's node in the new tree (writes only)
    const std::vector<std::string_view>* wildcards = nullptr; // values of the enclosing $ keys
    EvaluationArena* arena = nullptr;
};

// True only when the expression yields the boolean true; an error on the way
// (a method on null, a comparison of a snapshot, ...) makes it false.
bool Evaluate(const Expression& expression, const RuleLocation& location);

} // namespace backend::rules
