// Fuzzes the rules parser (rules file, expressions, regular expressions) and,
// for every rules file it accepts, reads and writes on a small tree.
// fuzz-sources: backend/rules
// fuzz-seeds: config/database.rules.json tests/fuzz/seeds/rules

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/rules/RuleSet.h"

namespace {

using nlohmann::json;
using backend::rules::Context;
using backend::rules::QueryInfo;
using backend::rules::RuleSet;
using backend::rules::RulesError;

// Holds the stored tree that rules see as the current data. It is parsed once and kept static, so
// the pointer put in each context stays valid across inputs.
const json& OldTree() {
    static const json tree = json::parse(R"~({
        "ShopItemData": {"i1": {"ItemId": "i1", "ItemPrice": 150000, "Favorite": true}},
        "Cart": {"c1": {"CartId": "c1", "UserId": "u1", "ItemDataList": [{"ShopItemId": "i1"}]}},
        "OrderData": {"o1": {"OrderId": "o1", "UserId": "u1", "OrderStatus": 0, "Resi": ""}},
        "a": {"b": {"c": "text \u00e9", "n": 1.5, "t": true, "list": [1, "two", null]}}
    })~");
    return tree;
}

// Builds the tree a write would leave, starting from a copy of OldTree: the cart's owner turns
// from u1 to u2, a text grows a long run of one letter for regular expressions to chew on, a child
// is added and an order is removed. Rules that compare old and new data thus meet changed, new and
// missing values.
const json& NewTree() {
    static const json tree = [] {
        json t = OldTree();
        t["Cart"]["c1"]["UserId"] = "u2";
        t["a"]["b"]["c"] = "changed aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
        // The nested braces make objects, not arrays: this is {"x": {"y": "z"}}, which gives the
        // path a/b/new/x something to find in the new tree only.
        t["a"]["b"]["new"] = {{"x", {{"y", "z"}}}};
        t["OrderData"].erase("o1");
        return t;
    }();
    return tree;
}

} // namespace

// Only RulesError counts as a normal refusal of the input. Another exception, from parsing or from
// evaluating, leaves this function and ends the run as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    RuleSet rules = RuleSet::DenyAll();
    try {
        rules = RuleSet::Parse(text);
    } catch (const RulesError&) {
        return 0;
    }
    backend::AuthClaims claims;
    claims.uid = "u1";
    claims.email = "u1@example.com";
    QueryInfo query;
    query.orderByChild = "UserId";
    query.equalTo = "u1";
    const std::vector<std::vector<std::string>> paths = {
        {}, {"a"}, {"a", "b"}, {"a", "b", "c"}, {"a", "b", "list", "1"}, {"a", "b", "new", "x"},
        {"Cart", "c1"}, {"OrderData"}, {"OrderData", "o1"}, {"ShopItemData", "i1", "ItemPrice"}, {"zz", "yy"},
    };
    for (bool signedIn : {false, true}) {
        Context context;
        context.auth = signedIn ? &claims : nullptr;
        context.root = &OldTree();
        context.newRoot = &NewTree();
        // A fixed time keeps the result of an input the same on each run.
        context.nowMs = 1.7e12;
        for (const auto& path : paths) {
            // Reads of one-segment paths, here "a" and "OrderData", carry the query; the others,
            // and the writes below, see none.
            context.query = path.size() == 1 ? &query : nullptr;
            (void)rules.CanRead(path, context);
            context.query = nullptr;
            (void)rules.CanWrite(path, context);
            (void)rules.IndexOn(path);
        }
    }
    return 0;
}
