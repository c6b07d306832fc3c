// The rule expression language: parsing and evaluation on a small tree.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/rules/Evaluator.h"
#include "backend/rules/Expression.h"

namespace backend::rules {
namespace {

using nlohmann::json;

// Holds one signed-in user, one query, and a database before and after a write. Eval places the
// rule at users/u1 in both trees, so expressions in the tests can be read against the JSON below.
// GoogleTest builds a new fixture for each test, which lets a test change a member freely.
class RuleExpressionTest : public ::testing::Test {
protected:
    RuleExpressionTest() {
        claims.uid = "u1";
        claims.email = "ana@example.com";
        claims.emailVerified = true;
        // The difference of 3600 is what the exp - iat case computes.
        claims.issuedAtSeconds = 100;
        claims.expiresAtSeconds = 3700;
        query.orderByChild = "UserId";
        query.equalTo = "u1";
    }

    // Evaluates text as a .write rule at users/u1 (the $uid key bound to
    // "u1"), or as a .read rule when asRead.
    bool Eval(const std::string& text, bool signedIn = true, bool asRead = false) {
        // The two flags say whether newData and query may be named. They are opposites here: a
        // write rule knows newData, a read rule knows query, and the parser refuses the other one.
        ExpressionScope scope{&wildcardNames, !asRead, asRead};
        Expression e = ParseExpression(text, scope);
        Context context;
        // A null pointer stands for nobody signed in, and the expression sees it as auth == null.
        context.auth = signedIn ? &claims : nullptr;
        context.root = &oldTree;
        context.newRoot = &newTree;
        context.query = asRead ? &query : nullptr;
        context.nowMs = 1000;
        // The places made below come from the arena, so it has to live until Evaluate returns. The
        // result is a plain bool and outlasts it.
        EvaluationArena arena;
        // The null parent marks the top of the tree. data.parent().parent() reaches this place
        // from users/u1, and one more parent() is an error that makes the rule false.
        const TreePlace* oldRoot = arena.Place(nullptr, &oldTree);
        const TreePlace* newRoot = arena.Place(nullptr, &newTree);
        RuleLocation at;
        at.context = &context;
        at.root = oldRoot;
        // Descends one key at a time, so that each place knows its parent and data.parent() can
        // climb back.
        at.data = arena.Child(arena.Child(oldRoot, "users"), "u1");
        at.newData = asRead ? nullptr : arena.Child(arena.Child(newRoot, "users"), "u1");
        at.wildcards = &wildcardValues;
        at.arena = &arena;
        return Evaluate(e, at);
    }

    // "empty" is there on purpose: the database has no empty objects, so
    // data.child('empty').exists() must be false. "tags" is an array whose elements are reached by
    // index, as in 'tags/1'.
    json oldTree = json::parse(R"~({
        "users": {
            "u1": {"name": "Ana", "age": 30, "admin": true, "tags": ["a", "b"], "empty": {}},
            "u2": {"name": "Budi"}
        },
        "config": {"open": true}
    })~");
    // Against the old tree the age rises from 30 to 31 and "tags" is gone, which lets cases tell
    // data from newData.
    json newTree = json::parse(R"~({
        "users": {"u1": {"name": "Ana B", "age": 31}, "u2": {"name": "Budi"}},
        "config": {"open": true}
    })~");
    // Names and values pair up by position: the first name, $uid, has the first value, u1. The
    // values are views, so the text behind them must outlive the evaluation; a literal does.
    std::vector<std::string> wildcardNames{"$uid"};
    std::vector<std::string_view> wildcardValues{"u1"};
    AuthClaims claims;
    QueryInfo query;
};

TEST_F(RuleExpressionTest, EvaluatesTheLanguage) {
    struct Case {
        const char* expression;
        bool expected;
    };
    // A few rows need a second look. 'tags/01' is no index, since an index has no leading zero.
    // child('a/b') does not exist, yet two parent() calls lead back to data, where age is 30. The
    // accented letter takes two bytes in UTF-8 but counts once, so the length is 5. replace
    // changes every match: 'a-b-c' becomes 'abc'.
    const Case cases[] = {
        {"true", true},
        {"false", false},
        {"!false", true},
        {"true ? false : true", false},
        // auth
        {"auth != null", true},
        {"auth == null", false},
        {"auth.uid == 'u1'", true},
        {"auth.uid === $uid", true},
        {"auth.token.email == 'ana@example.com'", true},
        {"auth.token.email_verified === true", true},
        {"auth.token.exp - auth.token.iat == 3600", true},
        {"auth.token.nothing == null", true},
        {"auth['uid'] == 'u1'", true},
        // snapshots
        {"data.exists()", true},
        {"data.child('name').val() == 'Ana'", true},
        {"data.child('age').val() > 29 && data.child('age').val() <= 30", true},
        {"data.child('age').isNumber() && data.child('name').isString() && data.child('admin').isBoolean()", true},
        {"data.child('name').isNumber()", false},
        {"!data.child('missing').exists()", true},
        {"data.child('empty').exists()", false},
        {"data.hasChild('name')", true},
        {"data.hasChild('tags/1')", true},
        {"data.hasChild('tags/2')", false},
        {"data.hasChildren()", true},
        {"data.child('name').hasChildren()", false},
        {"data.hasChildren(['name', 'age'])", true},
        {"data.hasChildren(['name', 'missing'])", false},
        {"data.child('tags/1').val() == 'b'", true},
        {"data.child('tags').child('0').val() == 'a'", true},
        {"data.child('tags/01').exists()", false},
        {"data.parent().child('u2/name').val() == 'Budi'", true},
        {"data.child('a/b').parent().parent().child('age').val() == 30", true},
        {"data.parent().parent().child('config/open').val() == true", true},
        {"root.child('users/' + $uid + '/name').val() === 'Ana'", true},
        {"newData.child('age').val() == data.child('age').val() + 1", true},
        {"newData.child('tags').exists()", false},
        {"newData.parent().child('u2').exists()", true},
        {"data.getPriority() == null", true},
        // numbers and strings
        {"1 + 2 * 3 == 7", true},
        {"(1 + 2) * 3 == 9", true},
        {"10 % 4 == 2 && 7 / 2 == 3.5", true},
        {"-3 < 0 && 1e3 == 1000", true},
        {"'a' + 1 == 'a1' && 'x' + true == 'xtrue'", true},
        {"'1' != 1", true},
        {"'1' == 1", false},
        {"null == null", true},
        {"'abc' < 'abd'", true},
        {"now == 1000", true},
        {"newData.child('name').val().length == 5", true},
        {"'h\u00e9llo'.length == 5", true},
        {"newData.child('name').val().beginsWith('Ana')", true},
        {"newData.child('name').val().endsWith(' B')", true},
        {"newData.child('name').val().contains('a B')", true},
        {"newData.child('name').val().contains('x')", false},
        {"newData.child('name').val().matches(/^Ana\\s[A-Z]$/)", true},
        {"'ABC'.matches(/^abc$/i)", true},
        {"'ABC'.matches(/^abc$/)", false},
        {"'ABC'.toLowerCase() == 'abc' && 'abc'.toUpperCase() == 'ABC'", true},
        {"'a-b-c'.replace('-', '') == 'abc'", true},
        {"\"double \\\"quoted\\\"\" == 'double \"quoted\"'", true},
        // errors make the rule false, and no negation turns them into a grant
        {"data.child('missing').val().length > 0", false},
        {"!(data.child('missing').val().length > 0)", false},
        {"data.child('name') == 'Ana'", false},
        {"data.child('name') != 'Ana'", false},
        {"data.val() != 'x'", false},
        {"'a' < 1", false},
        {"!('a' < 1)", false},
        {"'a' - 1 == 0", false},
        {"data.parent().parent().parent().exists()", false},
        {"'abc'.child('a').exists()", false},
        {"data.child(1).exists()", false},
        {"data.hasChildren([1])", false},
        {"1 && true", false},
        {"!1", false},
        {"(1 ? true : true)", false},
    };
    // Equality across types is merely false, so '1' != 1 holds, while ordering 'a' < 1 is an
    // error. An error ends the whole rule, it is not a false value inside it: !('a' < 1) would
    // otherwise become true and grant access. Comparing a snapshot instead of its val() fails the
    // same way, which is why both == 'Ana' and != 'Ana' are expected false.
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    }
}

TEST_F(RuleExpressionTest, SignedOutAuthIsNullAndItsMembersFail) {
    EXPECT_TRUE(Eval("auth == null", false));
    // The three expressions cannot all be false by ordinary logic, as the second and third negate
    // the first. They are because reading a member of null auth is an error.
    EXPECT_FALSE(Eval("auth.uid == 'u1'", false));
    EXPECT_FALSE(Eval("auth.uid != 'u1'", false));
    EXPECT_FALSE(Eval("!(auth.uid == 'u1')", false));
    // The left side is true, so the right side, which would fail, is not evaluated. Rules that
    // guard auth first rely on this.
    EXPECT_TRUE(Eval("auth == null || auth.uid == 'nobody'", false));
}

TEST_F(RuleExpressionTest, ReadRulesSeeTheQuery) {
    EXPECT_TRUE(Eval("query.orderByChild == 'UserId' && query.equalTo == auth.uid", true, true));
    // Query parameters that were not given read as null, but orderByKey reads as false and can be
    // negated directly.
    EXPECT_TRUE(Eval("query.startAt == null && query.limitToFirst == null && !query.orderByKey", true, true));
    // Eval points at the fixture's query, so the change applies to the calls that follow. A number
    // against a text is a plain mismatch.
    query.equalTo = 42;
    EXPECT_FALSE(Eval("query.equalTo == auth.uid", true, true));
    // An object is not comparable: both == and != come out false, which shows an error and not a
    // mismatch.
    query.equalTo = json::object({{"a", 1}});
    EXPECT_FALSE(Eval("query.equalTo == auth.uid", true, true));
    EXPECT_FALSE(Eval("query.equalTo != auth.uid", true, true));
}

// Faults here are found while parsing, before there is data to evaluate. Each row names a piece of
// the message, so the test fails if the expression is refused for another reason.
TEST(RuleExpressionParseTest, RefusesMalformedExpressions) {
    std::vector<std::string> wildcards{"$uid"};
    struct Case {
        std::string expression;
        bool inRead;
        const char* fault;
    };
    // "1.2.3" reads as the number 1.2 followed by a member access, hence the complaint about a
    // missing name. A pattern for matches must be a literal, so a broken one like /(/ is found
    // here and not during a request. The last two rows nest 1000 levels deep with parentheses and
    // with negations, since both would otherwise deepen the recursion.
    const Case cases[] = {
        {"", false, "unexpected end"},
        {"auth ==", false, "unexpected end"},
        {"data.child(", false, "unexpected end"},
        {"auth != null &&& true", false, "unexpected '&'"},
        {"true true", false, "unexpected 't'"},
        {"foo == 1", false, "unknown variable 'foo'"},
        {"$other == 'a'", false, "unknown variable '$other'"},
        {"data.nope()", false, "unknown method 'nope'"},
        {"data.child('a', 'b').exists()", false, "wrong number of arguments"},
        {"data.val(1) == 1", false, "wrong number of arguments"},
        {"'abc'.matches('abc')", false, "regular expression literal"},
        {"'abc'.matches(/(/)", false, "regular expression"},
        {"'abc'.matches(/a/g)", false, "unsupported flag"},
        {"newData.exists()", true, "newData is known only"},
        {"query.equalTo == 1", false, "query is known only"},
        {"1 + 1", false, "does not evaluate to a boolean"},
        {"'text'", false, "does not evaluate to a boolean"},
        {"data", false, "does not evaluate to a boolean"},
        {"auth.uid == 'unterminated", false, "unterminated string"},
        {"1.2.3 == 1", false, "expected a name after"},
        {"12abc == 1", false, "bad number"},
        {std::string(1000, '(') + "true" + std::string(1000, ')'), false, "nested too deeply"},
        {std::string(1000, '!') + "true", false, "nested too deeply"},
    };
    for (const Case& c : cases) {
        // inRead picks the kind of rule: true makes newData unknown, false makes query unknown.
        ExpressionScope scope{&wildcards, !c.inRead, c.inRead};
        try {
            ParseExpression(c.expression, scope);
            // Reached just when nothing was thrown. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "parsed: " << c.expression;
        } catch (const ExpressionError& error) {
            EXPECT_NE(std::string(error.what()).find(c.fault), std::string::npos)
                << c.expression << " -> " << error.what();
        }
    }
}

// A chain without a single parenthesis can still build a tall tree, so the limit has to cover it
// too. The second loop extends the same chain: 100 operators must parse, 1100 must be refused.
TEST(RuleExpressionParseTest, BoundsTheHeightOfLongChains) {
    ExpressionScope scope;
    std::string chain = "true";
    for (int i = 0; i < 100; ++i) chain += " && true";
    EXPECT_NO_THROW(ParseExpression(chain, scope));
    for (int i = 0; i < 1000; ++i) chain += " && true";
    EXPECT_THROW(ParseExpression(chain, scope), ExpressionError);
}

} // namespace
} // namespace backend::rules
