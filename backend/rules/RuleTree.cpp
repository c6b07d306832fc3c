/*
 * Turns the text of a rules file into a tree of RuleNode objects with parsed expressions.
 * ParseRuleTree checks the nesting, parses the JSON, checks the top level and hands the "rules"
 * object to a TreeBuilder, which fills nodes recursively. Faults found on the way are thrown as
 * RulesError, those inside the tree with the path of the offending key.
 */
#include "backend/rules/RuleTree.h"

#include <nlohmann/json.hpp>

#include "backend/rules/RuleSet.h"

namespace backend::rules {

namespace {

using nlohmann::json;

// Counts levels of rules below "rules", which is itself level 0.
constexpr int kMaxDepth = 64;

// Deeply nested input is refused before the JSON parser and the tree builder
// (both recursive in places) see it.
bool NestedTooDeeply(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return true;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

class TreeBuilder {
public:
    RuleNode Build(const json& rules) {
        RuleNode root;
        Fill(root, rules, "/rules", 0);
        return root;
    }

private:
    [[noreturn]] static void Fail(const std::string& path, const std::string& what) {
        throw RulesError(path + ": " + what);
    }

    // Fills node from one JSON object: keys starting with a dot are rules of the node itself, the
    // others are child nodes one level deeper.
    void Fill(RuleNode& node, const json& value, const std::string& path, int depth) {
        if (depth > kMaxDepth) Fail(path, "rules nested too deeply");
        if (!value.is_object()) Fail(path, "expected an object of rules");
        for (const auto& [key, child] : value.items()) {
            std::string childPath = path + "/" + key;
            if (key.empty()) Fail(childPath, "empty key");
            if (key == ".read") {
                node.read = Rule(child, childPath, {&_wildcards, false, true});
            } else if (key == ".write") {
                node.write = Rule(child, childPath, {&_wildcards, true, false});
            } else if (key == ".validate") {
                node.validate = Rule(child, childPath, {&_wildcards, true, false});
                // Passed up through every parent, this flag lets a write check skip subtrees that
                // have no .validate.
                node.validateBelow = true;
            } else if (key == ".indexOn") {
                node.indexOn = IndexOn(child, childPath);
            } else if (key[0] == '.') {
                Fail(childPath, "unknown rule type");
            } else if (key[0] == '$') {
                // One node can have a single $ key, as a child key could otherwise bind to either
                // of two.
                if (node.wildcard) Fail(childPath, "a second $ key beside " + node.wildcardName);
                node.wildcardName = key;
                node.wildcard = std::make_unique<RuleNode>();
                _wildcards.push_back(key);
                Fill(*node.wildcard, child, childPath, depth + 1);
                // The name is in scope only inside its own subtree. JSON keys come sorted and "$"
                // sorts before ".", so this node's .read is parsed after the $ child and would
                // otherwise see its name.
                _wildcards.pop_back();
                node.validateBelow = node.validateBelow || node.wildcard->validateBelow;
            } else {
                auto built = std::make_unique<RuleNode>();
                Fill(*built, child, childPath, depth + 1);
                node.validateBelow = node.validateBelow || built->validateBelow;
                node.children.emplace(key, std::move(built));
            }
        }
    }

    static Expression Rule(const json& value, const std::string& path, const ExpressionScope& scope) {
        if (value.is_boolean()) return ConstantExpression(value.get<bool>());
        if (!value.is_string()) Fail(path, "expected a boolean or an expression string");
        try {
            return ParseExpression(value.get_ref<const std::string&>(), scope);
        } catch (const ExpressionError& error) {
            // Rethrown with the rule's path in front, since the expression's own message cannot
            // tell which rule it came from.
            Fail(path, error.what());
        }
    }

    static std::vector<std::string> IndexOn(const json& value, const std::string& path) {
        // A single name is shorthand for a list of one.
        if (value.is_string()) return {value.get<std::string>()};
        if (!value.is_array()) Fail(path, "expected a child name or a list of them");
        std::vector<std::string> names;
        for (const json& name : value) {
            if (!name.is_string() || name.get_ref<const std::string&>().empty())
                Fail(path, "expected a child name or a list of them");
            names.push_back(name.get<std::string>());
        }
        return names;
    }

    // Names of the $ keys around the node being filled, outermost first. Check binds their values
    // in the same order.
    std::vector<std::string> _wildcards;
};

} // namespace

RuleNode ParseRuleTree(std::string_view text) {
    // The file's outer object and "rules" add two brackets, so rules at level 64 sit at bracket
    // depth 66. A list inside such an object would be the 67th and is refused.
    if (NestedTooDeeply(text, kMaxDepth + 2)) throw RulesError("rules file: nested too deeply");
    json document;
    try {
        // The last two arguments make the parser throw on bad input and accept comments in the
        // file.
        document = json::parse(text, nullptr, true, true);
    } catch (const json::exception& error) {
        throw RulesError(std::string("rules file: not valid JSON: ") + error.what());
    }
    if (!document.is_object() || !document.contains("rules"))
        throw RulesError("rules file: expected an object with the key \"rules\"");
    // Other top-level keys are refused instead of being silently ignored.
    for (const auto& [key, value] : document.items())
        if (key != "rules") throw RulesError("/" + key + ": unknown key beside \"rules\"");
    return TreeBuilder().Build(document["rules"]);
}

} // namespace backend::rules
