#pragma once
// The database's access rules, read from a rules file in the hosted service's
// rules language and evaluated for each read and write.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/http/HttpMessage.h"

namespace backend::rules {

// A rules file that cannot be read; what() names the rule path and the fault.
struct RulesError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The query a read asks for, as the rules see it (query.orderByChild, ...).
struct QueryInfo {
    std::optional<std::string> orderByChild;   // "UserId" for orderBy="UserId"
    bool orderByKey = false;
    bool orderByValue = false;
    std::optional<nlohmann::json> equalTo;
    std::optional<nlohmann::json> startAt;
    std::optional<nlohmann::json> endAt;
    std::optional<int> limitToFirst;
    std::optional<int> limitToLast;
};

// Everything an expression may read besides the path variables.
struct Context {
    const AuthClaims* auth = nullptr;      // nothing when signed out
    const nlohmann::json* root = nullptr;  // the tree before the operation
    const nlohmann::json* newRoot = nullptr; // the tree as the write would leave it (writes only)
    const QueryInfo* query = nullptr;      // reads only; nothing for a plain read
    double nowMs = 0;                      // server time, milliseconds since 1970 UTC
};

class RuleSet {
public:
    // Parses the text of a rules file ({"rules": {...}}). Throws RulesError.
    static RuleSet Parse(std::string_view text);
    // Rules that allow nothing (no file configured).
    static RuleSet DenyAll();

    RuleSet(RuleSet&&) noexcept;
    RuleSet& operator=(RuleSet&&) noexcept;
    ~RuleSet();

    // path: the node's segments from the root, e.g. {"Cart", "abc"}.
    // A read is allowed when any .read rule on the path or above it is true.
    bool CanRead(const std::vector<std::string>& path, const Context& context) const;
    // Whether a .read rule on the path or above it looks at the stored data
    // (data, root): only then can a write change what CanRead answers.
    bool ReadDependsOnData(const std::vector<std::string>& path) const;
    // A write is allowed when any .write on the path or above it is true and
    // every .validate on the written node and on each new or changed descendant
    // holds against newData.
    bool CanWrite(const std::vector<std::string>& path, const Context& context) const;
    // The ".indexOn" children declared for the node at path (for 400 replies
    // to queries on unindexed children).
    std::vector<std::string> IndexOn(const std::vector<std::string>& path) const;

private:
    struct Impl;
    explicit RuleSet(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

} // namespace backend::rules
