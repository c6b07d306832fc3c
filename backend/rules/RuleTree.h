#pragma once
// The rules file as a tree of rule nodes, one per key of its "rules" object.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/rules/Expression.h"

namespace backend::rules {

struct RuleNode {
    std::optional<Expression> read, write, validate;
    std::vector<std::string> indexOn;
    std::map<std::string, std::unique_ptr<RuleNode>, std::less<>> children; // literal keys
    std::string wildcardName;                                               // "$cartId"
    std::unique_ptr<RuleNode> wildcard;
    bool validateBelow = false; // this node or one below it has a .validate

    // The rule node for a child key: a literal key first, else the $ key
    // (whose value the caller binds). Nothing when no rule covers the key.
    const RuleNode* Child(std::string_view key, bool& throughWildcard) const {
        auto it = children.find(key);
        throughWildcard = it == children.end() && wildcard;
        if (it != children.end()) return it->second.get();
        return wildcard.get();
    }
};

// Parses the text of a rules file ({"rules": {...}}). Throws RulesError.
RuleNode ParseRuleTree(std::string_view text);

} // namespace backend::rules
