// How a rules file grants reads and writes: cascading, $ keys, validation,
// index declarations and the faults a rules file can have.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/rules/RuleSet.h"

namespace backend::rules {
namespace {

using nlohmann::json;
using Path = std::vector<std::string>;

// Works on its own copy of the tree, so the caller's stays as it was. operator[] creates missing
// keys and turns null into an object on the way, but throws if the path runs through a text or a
// number. An empty path replaces the root. A null value stays in the tree as null, which is how
// the tests express a deletion.
json WithValue(json tree, const Path& path, const json& value) {
    json* node = &tree;
    for (const std::string& key : path) node = &(*node)[key];
    *node = value;
    return tree;
}

// Signs in as u1 with an empty tree unless a test fills it. Contexts made here point into the
// fixture, so it has to outlive them.
struct Fixture {
    json tree;
    AuthClaims claims;

    Fixture() { claims.uid = "u1"; }

    // Leaves newRoot unset, since a read has no tree after it. Write adds it.
    Context ReadContext() const {
        Context c;
        c.auth = &claims;
        c.root = &tree;
        return c;
    }
    // Builds the tree as it would be after the write and asks the rules about both. The fixture's
    // own tree is not changed, so successive calls start from the same data and their order
    // doesn't matter.
    bool Write(const RuleSet& rules, const Path& path, const json& value) {
        json after = WithValue(tree, path, value);
        Context c = ReadContext();
        c.newRoot = &after;
        return rules.CanWrite(path, c);
    }
};

// Read rules are looked up from the root down to the path, and one grant on the way is enough. A
// false just grants nothing at its level: it neither takes back a grant from above nor blocks one
// further down.
TEST(RuleSetTest, ReadGrantedAboveCannotBeRevokedBelow) {
    RuleSet rules = RuleSet::Parse(R"~({"rules": {
        "open": {".read": true, "closed": {".read": false}},
        "shut": {".read": false, "inner": {".read": true}},
        "users": {"$uid": {".read": "$uid === auth.uid", "public": {".read": true}}}
    }})~");
    Fixture f;
    Context c = f.ReadContext();
    EXPECT_TRUE(rules.CanRead({"open", "closed"}, c));
    // The path goes on below the last rule. The grant at "open" still covers it.
    EXPECT_TRUE(rules.CanRead({"open", "closed", "deeper", "still"}, c));
    EXPECT_FALSE(rules.CanRead({"shut"}, c));
    EXPECT_TRUE(rules.CanRead({"shut", "inner"}, c));
    EXPECT_FALSE(rules.CanRead({"shut", "other"}, c));
    EXPECT_TRUE(rules.CanRead({"users", "u1", "anything"}, c));
    EXPECT_FALSE(rules.CanRead({"users", "u2"}, c));
    // $uid is "u2" here, so the rule above refuses, and the grant comes from "public".
    EXPECT_TRUE(rules.CanRead({"users", "u2", "public"}, c));
    EXPECT_FALSE(rules.CanRead({"users"}, c)) << "rules below a node do not open the node";
    EXPECT_FALSE(rules.CanRead({}, c));
    EXPECT_FALSE(rules.CanRead({"nowhere"}, c));
}

TEST(RuleSetTest, LiteralKeysTakePrecedenceOverTheWildcard) {
    // The literal key wins though the wildcard stands first in the file. For "locked" just its own
    // false rule counts, and the true of $id is not consulted.
    RuleSet rules = RuleSet::Parse(R"~({"rules": {"items": {
        "$id": {".write": true},
        "locked": {".write": false}
    }}})~");
    Fixture f;
    EXPECT_TRUE(f.Write(rules, {"items", "any"}, 1));
    EXPECT_FALSE(f.Write(rules, {"items", "locked"}, 1));
    // The write goes to "items" itself, one level above the wildcard's grant. Otherwise writing a
    // parent would be a way round the rules of its children.
    EXPECT_FALSE(f.Write(rules, {"items"}, json::object({{"any", 1}})));
}

// Write rules grant from above, but validation has to hold at each node that the write creates or
// changes and at the ancestors of the written path. One refusal is enough to stop the write.
TEST(RuleSetTest, ValidationAppliesToEveryCreatedOrChangedNodeAndNeverCascades) {
    RuleSet rules = RuleSet::Parse(R"~({"rules": {"shop": {
        ".write": "auth != null",
        "item": {
            ".validate": "newData.hasChildren(['name', 'price'])",
            "price": {".validate": "newData.isNumber() && newData.val() >= 0"},
            "note": {".validate": false},
            "$other": {".validate": "newData.isString()"}
        }
    }}})~");
    Fixture f;
    // "note" exists already although its rule refuses every value, so cases can tell a kept value
    // from a new one.
    f.tree = json::parse(R"~({"shop": {"item": {"name": "Kemeja", "price": 100, "note": "old"}}})~");
    struct Case {
        const char* what;
        Path path;
        json value;
        bool allowed;
    };
    // Writing a price of 150 checks the price and then the item above it, which still has both
    // children. Deleting the price skips the price's own rule, but the item fails hasChildren. In
    // the whole new item, size 3 is no text and falls to $other, so the write is refused. Keeping
    // note as "old" passes because an unchanged node is not asked, while "new" meets its false
    // rule.
    const Case cases[] = {
        {"a valid change below a validated parent", {"shop", "item", "price"}, 150, true},
        {"a change the child refuses", {"shop", "item", "price"}, "cheap", false},
        {"a negative price", {"shop", "item", "price"}, -1, false},
        {"the parent's rule holds after a child write", {"shop", "item", "colour"}, "red", true},
        {"a wildcard child must be a string", {"shop", "item", "colour"}, 5, false},
        {"a write whose result lacks a required child", {"shop", "item"}, json{{"name", "X"}}, false},
        {"a whole new node is validated node by node",
         {"shop", "item"},
         json{{"name", "X"}, {"price", 5}, {"size", 3}},
         false},
        {"unchanged children are not validated again",
         {"shop", "item"},
         json{{"name", "X"}, {"price", 100}, {"note", "old"}},
         true},
        {"a changed child that may never be written", {"shop", "item", "note"}, "new", false},
        {"a deletion is not validated", {"shop", "item", "note"}, nullptr, true},
        {"deleting the validated node itself", {"shop", "item"}, nullptr, true},
        {"deleting a required child leaves the parent invalid", {"shop", "item", "price"}, nullptr, false},
        {"a write that changes nothing", {"shop", "item", "note"}, "old", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.Write(rules, c.path, c.value), c.allowed) << c.what;
    }
}

TEST(RuleSetTest, WriteNeedsAGrantingWriteRuleOnThePath) {
    // Two opposite nestings: a refusal above a conditional grant, and a grant above a refusal.
    RuleSet rules = RuleSet::Parse(R"~({"rules": {
        "a": {".write": false, "b": {".write": "newData.val() == 1"}},
        "c": {".write": true, "d": {".write": false}}
    }})~");
    Fixture f;
    EXPECT_TRUE(f.Write(rules, {"a", "b"}, 1));
    // The condition sees the value being written, so the same path is allowed for 1 and refused
    // for 2.
    EXPECT_FALSE(f.Write(rules, {"a", "b"}, 2));
    EXPECT_FALSE(f.Write(rules, {"a"}, json{{"b", 1}})) << "rules below the written node grant nothing";
    // The true at "c" has already granted the write, so the false at "d" has no effect.
    EXPECT_TRUE(f.Write(rules, {"c", "d"}, 1));
    // No rule mentions this path, and without a grant the answer is no. DenyAll behaves like that
    // for each path, the root included.
    EXPECT_FALSE(f.Write(rules, {"x"}, 1));
    EXPECT_FALSE(RuleSet::DenyAll().CanWrite({"a"}, f.ReadContext()));
    EXPECT_FALSE(RuleSet::DenyAll().CanRead({}, f.ReadContext()));
}

TEST(RuleSetTest, MissingTreesReadAsEmpty) {
    RuleSet rules = RuleSet::Parse(R"~({"rules": {"$k": {
        ".read": "!data.exists()",
        ".write": "!data.exists() && !newData.exists()"
    }}})~");
    Context c; // no trees, nobody signed in
    // A true result proves that a missing tree counts as empty. If reading it were an error, the
    // rule would be false and this would be refused.
    EXPECT_TRUE(rules.CanRead({"k"}, c));
    EXPECT_TRUE(rules.CanWrite({"k"}, c));
}

TEST(RuleSetTest, DeclaresIndexes) {
    RuleSet rules = RuleSet::Parse(R"~({"rules": {
        "Message": {".indexOn": ["data/sender", "to"]},
        "users": {"$uid": {"orders": {".indexOn": "placedOn"}}}
    }})~");
    // A list keeps its order, and an entry may be a path of several keys.
    EXPECT_EQ(rules.IndexOn({"Message"}), (std::vector<std::string>{"data/sender", "to"}));
    // The literal "u9" matches $uid, and a single text comes back as a list of one.
    EXPECT_EQ(rules.IndexOn({"users", "u9", "orders"}), std::vector<std::string>{"placedOn"});
    // Index declarations belong to the exact node. They are not seen from its parent, and an
    // unknown path gives an empty list instead of an error.
    EXPECT_TRUE(rules.IndexOn({"users", "u9"}).empty());
    EXPECT_TRUE(rules.IndexOn({"nowhere", "deeper"}).empty());
}

TEST(RuleSetTest, TellsWhetherAReadLooksAtTheStoredData) {
    RuleSet rules = RuleSet::Parse(R"~({"rules": {
        "open": {".read": true},
        "signedIn": {".read": "auth != null", "$id": {".read": "data.child('owner').val() === auth.uid"}},
        "byQuery": {".read": "auth != null && query.equalTo === auth.uid"},
        "switched": {".read": "root.child('open').val() === true"},
        "dated": {".read": "now > 0"}
    }})~");
    const std::pair<Path, bool> cases[] = {
        {{}, false},
        {{"open"}, false},
        {{"open", "deep", "er"}, false},
        {{"signedIn"}, false},
        {{"signedIn", "a"}, true},       // its own rule reads data
        {{"signedIn", "a", "b"}, true},  // a rule above it does
        {{"byQuery"}, false},
        {{"switched"}, true},
        {{"switched", "x"}, true},
        {{"dated"}, false},
        {{"nowhere"}, false},
    };
    for (const auto& [path, depends] : cases) {
        std::string name;
        for (const auto& key : path) name += "/" + key;
        EXPECT_EQ(rules.ReadDependsOnData(path), depends) << name;
    }
}

// The message has to lead to the place in the file, so it holds the path of keys down to the rule,
// with $ keys as written, followed by the fault.
TEST(RuleSetTest, AFaultyFileNamesTheRuleAndTheFault) {
    struct Case {
        std::string text;
        const char* message;
    };
    // In the row with $c the key is the plain "c", so no variable of that name exists. Two $ keys
    // side by side are refused since a key could match both. The last row nests 500 arrays and
    // must end in a RulesError, not in exhausted recursion.
    const Case cases[] = {
        {"{\"rules\": {", "rules file: not valid JSON"},
        {"[]", "expected an object with the key \"rules\""},
        {R"~({"rules": {}, "extra": 1})~", "/extra: unknown key"},
        {R"~({"rules": 5})~", "/rules: expected an object"},
        {R"~({"rules": {"a": {".read": 1}}})~", "/rules/a/.read: expected a boolean or an expression"},
        {R"~({"rules": {"a": {".reed": true}}})~", "/rules/a/.reed: unknown rule type"},
        {R"~({"rules": {"a": {"$b": {".write": "auth.uid == $b &&"}}}})~", "/rules/a/$b/.write: unexpected end"},
        {R"~({"rules": {"a": {"$b": {"c": {".write": "$c == 'x'"}}}}})~", "/rules/a/$b/c/.write: unknown variable '$c'"},
        {R"~({"rules": {"a": {".read": "newData.exists()"}}})~", "/rules/a/.read: newData is known only"},
        {R"~({"rules": {"a": {"$b": {}, "$c": {}}}})~", "/rules/a/$c: a second $ key beside $b"},
        {R"~({"rules": {"a": {".indexOn": [1]}}})~", "/rules/a/.indexOn: expected a child name"},
        {R"~({"rules": {"a": "true"}})~", "/rules/a: expected an object"},
        {"{\"rules\": " + std::string(500, '[') + std::string(500, ']') + "}", "nested too deeply"},
    };
    for (const Case& c : cases) {
        try {
            RuleSet::Parse(c.text);
            ADD_FAILURE() << "parsed: " << c.text;
        } catch (const RulesError& error) {
            // Looks for a part of the message, so its wording around the path and fault can
            // change. The text is cut to 80 characters for the output because the last case is
            // long.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.text.substr(0, 80) << " -> " << error.what();
        }
    }
}

TEST(RuleSetTest, AcceptsCommentsAndBooleanRules) {
    // Standard JSON has no comments, so the parser has to be told to skip them. Plain booleans
    // stand beside expressions as rules, and the two checks below show that both values are kept
    // apart.
    RuleSet rules = RuleSet::Parse(R"~({
        // a comment, as the hosted console allows
        "rules": {"a": {".read": true, ".write": false}}
    })~");
    Fixture f;
    EXPECT_TRUE(rules.CanRead({"a"}, f.ReadContext()));
    EXPECT_FALSE(f.Write(rules, {"a"}, 1));
}

} // namespace
} // namespace backend::rules
