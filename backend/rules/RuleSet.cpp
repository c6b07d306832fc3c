#include "backend/rules/RuleSet.h"

#include "backend/rules/Evaluator.h"
#include "backend/rules/RuleTree.h"

namespace backend::rules {

using nlohmann::json;

// Defined here so that the public header needs no knowledge of RuleNode.
struct RuleSet::Impl {
    RuleNode root;
};

RuleSet::RuleSet(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
// The moves and the destructor are defaulted here, where Impl is complete, because unique_ptr
// needs the full type to delete it. A moved-from RuleSet has no tree and must not be queried.
RuleSet::RuleSet(RuleSet&&) noexcept = default;
RuleSet& RuleSet::operator=(RuleSet&&) noexcept = default;
RuleSet::~RuleSet() = default;

RuleSet RuleSet::Parse(std::string_view text) {
    auto impl = std::make_unique<Impl>();
    impl->root = ParseRuleTree(text);
    return RuleSet(std::move(impl));
}

// An empty root has no .read or .write that could grant anything, so both access checks end in
// false.
RuleSet RuleSet::DenyAll() { return RuleSet(std::make_unique<Impl>()); }

namespace {

// Whether a write leaves a node as it was (a missing node and null are alike).
bool Unchanged(const json* before, const json* after) {
    bool hadValue = NodeExists(before);
    if (hadValue != NodeExists(after)) return false;
    // The values are compared deeply, and only once both are known to exist. Numbers compare by
    // value, so replacing 1 with 1.0 counts as no change.
    return !hadValue || *before == *after;
}

// One access check: the places reached in both trees and the $ keys bound on
// the way down.
class Check {
public:
    Check(const Context& context) : _context(context) {
        _oldRoot = _arena.Place(nullptr, context.root);
        _newRoot = _arena.Place(nullptr, context.newRoot);
    }

    bool Holds(const Expression& rule, const TreePlace* data, const TreePlace* newData) {
        RuleLocation at{&_context, _oldRoot, data, newData, &_wildcards, &_arena};
        return Evaluate(rule, at);
    }

    // The rule node for the next path segment; binds it when a $ key covers it.
    const RuleNode* Step(const RuleNode* rule, const std::string& key) {
        if (!rule) return nullptr;
        bool throughWildcard = false;
        const RuleNode* next = rule->Child(key, throughWildcard);
        // Step never unbinds, since it only follows a single path down. The stored view points
        // into the caller's path, which must outlive the Check.
        if (throughWildcard) _wildcards.push_back(key);
        return next;
    }

    // .validate on the node and on every node below it that the write creates
    // or changes. Removed nodes are not validated.
    bool Validates(const RuleNode& rule, const TreePlace* before, const TreePlace* after) {
        // Three cases end the descent: no .validate from here down, a node the write removes, and
        // an equal subtree. With {a:1, b:2} becoming {a:1, b:3}, a is skipped and b is validated.
        if (!rule.validateBelow || !NodeExists(after->node) || Unchanged(before->node, after->node)) return true;
        if (rule.validate && !Holds(*rule.validate, before, after)) return false;
        for (const auto& [key, child] : rule.children) {
            if (child->validateBelow && !Validates(*child, _arena.Child(before, key), _arena.Child(after, key)))
                return false;
        }
        if (!rule.wildcard || !rule.wildcard->validateBelow) return true;
        const json& node = *after->node;
        auto validateChild = [&](std::string_view key) {
            if (rule.children.count(key)) return true; // a literal key's rules take it
            // Bound only while this child is validated; without the pop below, its siblings would
            // see one binding too many.
            _wildcards.push_back(key);
            bool ok = Validates(*rule.wildcard, _arena.Child(before, key), _arena.Child(after, key));
            _wildcards.pop_back();
            return ok;
        };
        if (node.is_object()) {
            for (auto it = node.begin(); it != node.end(); ++it)
                if (!validateChild(it.key())) return false;
        } else if (node.is_array()) {
            // An array is validated like an object with the keys "0", "1" and so on. The index
            // text is a temporary, so the arena keeps it.
            for (std::size_t i = 0; i < node.size(); ++i)
                if (!validateChild(_arena.Keep(std::to_string(i)))) return false;
        }
        return true;
    }

    EvaluationArena& Arena() { return _arena; }
    const TreePlace* OldRoot() const { return _oldRoot; }
    const TreePlace* NewRoot() const { return _newRoot; }

private:
    const Context& _context;
    EvaluationArena _arena;
    // Outermost binding first, the same order in which the tree builder stacks the $ names while
    // parsing.
    std::vector<std::string_view> _wildcards;
    const TreePlace* _oldRoot;
    const TreePlace* _newRoot;
};

} // namespace

bool RuleSet::CanRead(const std::vector<std::string>& path, const Context& context) const {
    Check check(context);
    const TreePlace* place = check.OldRoot();
    const RuleNode* rule = &_impl->root;
    // Ends without access as soon as no rule covers the next segment. For {"Cart", "abc"} it tries
    // the root, Cart and abc, then breaks before reading past the path.
    for (std::size_t level = 0; rule; ++level) {
        if (rule->read && check.Holds(*rule->read, place, nullptr)) return true;
        if (level == path.size()) break;
        rule = check.Step(rule, path[level]);
        place = check.Arena().Child(place, path[level]);
    }
    return false;
}

namespace {

bool NamesStoredData(const Expression& expression) {
    for (const ExpressionNode& node : expression.nodes)
        if (node.kind == ExpressionNode::Kind::Variable &&
            (node.variable == Variable::Data || node.variable == Variable::Root || node.variable == Variable::NewData))
            return true;
    return false;
}

} // namespace

bool RuleSet::ReadDependsOnData(const std::vector<std::string>& path) const {
    const RuleNode* rule = &_impl->root;
    for (std::size_t level = 0; rule; ++level) {
        if (rule->read && NamesStoredData(*rule->read)) return true;
        if (level == path.size()) break;
        bool throughWildcard = false;
        rule = rule->Child(path[level], throughWildcard);
    }
    return false;
}

bool RuleSet::CanWrite(const std::vector<std::string>& path, const Context& context) const {
    Check check(context);
    const TreePlace* before = check.OldRoot();
    const TreePlace* after = check.NewRoot();
    const RuleNode* rule = &_impl->root;
    bool allowed = false;
    struct Ancestor {
        const RuleNode* rule;
        const TreePlace* before;
        const TreePlace* after;
    };
    std::vector<Ancestor> ancestors; // above the written node, with a .validate
    // Unlike CanRead, this goes on when the rules run out or access is granted, because before and
    // after must reach the written node.
    for (std::size_t level = 0;; ++level) {
        if (rule && !allowed && rule->write) allowed = check.Holds(*rule->write, before, after);
        if (level == path.size()) break;
        if (rule && rule->validate) ancestors.push_back({rule, before, after});
        rule = check.Step(rule, path[level]);
        before = check.Arena().Child(before, path[level]);
        after = check.Arena().Child(after, path[level]);
    }
    if (!allowed) return false;
    if (Unchanged(before->node, after->node)) return true;
    // The write changes every node above it; those that remain are validated.
    for (const Ancestor& a : ancestors) {
        // Bindings made further down are still on the stack, but an ancestor's own keep their
        // positions at its front.
        if (NodeExists(a.after->node) && !check.Holds(*a.rule->validate, a.before, a.after)) return false;
    }
    return !rule || check.Validates(*rule, before, after);
}

// Only the node exactly at path counts; nothing is inherited from above, and an uncovered path
// gives an empty list.
std::vector<std::string> RuleSet::IndexOn(const std::vector<std::string>& path) const {
    const RuleNode* rule = &_impl->root;
    for (const std::string& key : path) {
        bool throughWildcard = false;
        rule = rule->Child(key, throughWildcard);
        if (!rule) return {};
    }
    return rule->indexOn;
}

} // namespace backend::rules
