// The stored form, the wire form, the ordering of values and keys, push ids.

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "backend/database/JsonValue.h"
#include "backend/database/PushId.h"
#include "backend/database/Query.h"
#include "backend/database/Tree.h"

namespace backend::database {
namespace {

TEST(JsonValueTest, NormalizeThenWireForm) {
    struct Case {
        const char* input;
        const char* wire;
    };
    const Case cases[] = {
        {R"([1, 2, 3])", R"([1,2,3])"},
        {R"({"a": null, "b": {}, "c": {"d": null}})", "null"},
        {R"({"a": [null, {"x": 1}]})", R"({"a":[null,{"x":1}]})"},   // {"1": ...} still reads as an array
        {R"({"0": "a", "5": "b"})", R"({"0":"a","5":"b"})"},          // too sparse for an array
        {R"({"01": 1, "1": 2})", R"({"01":1,"1":2})"},                // "01" is not an index
        {R"({".value": 3, ".priority": 1})", "3"},
        {R"({"t": {".sv": "timestamp"}})", R"({"t":1700000000000})"},
        {R"("tab\tand \"quote\" \u0001")", R"("tab\tand \"quote\" \u0001")"},
        {R"(1.5)", "1.5"},
        {R"(-7)", "-7"},
    };
    // Normalize changes the value in place and ToWire then prints it. In the second row each child
    // is null or ends up empty, so the whole object shrinks to null; in the ".value" row the
    // priority is dropped.
    for (const auto& c : cases) {
        Json value = Json::parse(c.input);
        // The second argument is the current time in milliseconds, which replaces {".sv":
        // "timestamp"}.
        ASSERT_EQ(Normalize(value, 1700000000000), NormalizeResult::Ok) << c.input;
        EXPECT_EQ(ToWire(value), c.wire) << c.input;
    }
    // A dot, a dollar sign or a slash in a key is refused at any depth shown here, and so is a
    // ".sv" with an unknown name.
    for (const char* bad : {R"({"a.b": 1})", R"({"x": {"$y": 1}})", R"({".sv": "other"})", R"({"a/b": 1})"}) {
        Json value = Json::parse(bad);
        EXPECT_EQ(Normalize(value, 0), NormalizeResult::InvalidKey) << bad;
    }
}

// Depth is the largest number of brackets open at once. In [1, [2], {"a": {"b": []}}] the outer
// array, two objects and the empty array give 4. Past the limit the result is limit + 1, here 4
// for a limit of 3, so a caller can still tell that the text is too deep.
TEST(JsonValueTest, NestingDepthCountsOnlyBracketsOutsideStrings) {
    struct Case {
        const char* text;
        std::size_t limit, depth;
    };
    const Case cases[] = {
        {"1", 8, 0},
        {R"([1, [2], {"a": {"b": []}}])", 8, 4},
        {R"({"a": "]]]]", "b": [[1]]})", 8, 3},    // closers in a string close nothing
        {R"("\"[[[")", 8, 0},                       // an escaped quote does not end the string
        {R"(["\\", [[1]]])", 8, 3},                 // an escaped backslash does
        {"]]]][", 8, 1},                            // stray closers do not go below zero
        {"[[[[[[[[[[", 3, 4},                       // counting stops past the limit
    };
    for (const auto& c : cases) EXPECT_EQ(NestingDepth(c.text, c.limit), c.depth) << c.text;
    // The overload for a parsed value must agree with the count made on the text.
    EXPECT_EQ(NestingDepth(Json::parse(R"([1, [2], {"a": {"b": []}}])")), 4u);
}

TEST(TreeTest, SettingNullRemovesEmptiedAncestors) {
    Tree tree;
    tree.Set({"a", "b", "c"}, 1);
    tree.Set({"a", "x"}, 2);
    // Removing c empties b, which goes too, but a stays because it still holds x.
    tree.Set({"a", "b", "c"}, nullptr);
    EXPECT_EQ(tree.Root(), Json::parse(R"({"a": {"x": 2}})"));
    // Now a is empty as well, so the removal reaches the root, which becomes null and not an empty
    // object.
    tree.Set({"a", "x"}, nullptr);
    EXPECT_TRUE(tree.Root().is_null());
    tree.Set({"p"}, 5);
    tree.Set({"p", "q"}, 6); // a primitive becomes an object when written below
    EXPECT_EQ(tree.Root(), Json::parse(R"({"p": {"q": 6}})"));
}

TEST(OrderingTest, ValuesAndKeysSortAsTheHostedService) {
    std::vector<Json> values = {Json::parse(R"({"a": 1})"), "b", "a", 10, 2.5, -1, true, false, nullptr};
    std::reverse(values.begin(), values.end());
    std::vector<Json> sorted = values;
    // CompareValues gives a negative, zero or positive result; testing for below zero makes the
    // strict order that std::sort requires.
    std::sort(sorted.begin(), sorted.end(), [](const Json& x, const Json& y) { return CompareValues(x, y) < 0; });
    std::vector<Json> expected = {nullptr, false, true, -1, 2.5, 10, "a", "b", Json::parse(R"({"a": 1})")};
    EXPECT_EQ(sorted, expected);

    std::vector<std::string> keys = {"b", "10", "a", "2", "-3", "01", "2147483648"};
    std::sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return CompareKeys(x, y) < 0; });
    // Keys that read as 32-bit integers come first, by value: -3, 2, 10. "01" has a leading zero
    // and 2147483648 is one above the largest such integer, so both sort as text, ahead of the
    // letters.
    EXPECT_EQ(keys, (std::vector<std::string>{"-3", "2", "10", "01", "2147483648", "a", "b"}));
}

TEST(PushIdTest, TwentyCharactersStrictlyIncreasingWithinOneMillisecond) {
    PushIdGenerator generator;
    std::vector<std::string> ids;
    // i / 1000 is an integer division: the first 1000 ids share one millisecond and the next 1000
    // share the one after.
    for (int i = 0; i < 2000; ++i) ids.push_back(generator.Next(1700000000000 + i / 1000));
    ids.push_back(generator.Next(1600000000000)); // a clock that steps back
    for (std::size_t i = 1; i < ids.size(); ++i) {
        ASSERT_EQ(ids[i].size(), 20u);
        // Comparing neighbours is enough: if each id is greater than the one before, all 2001 are
        // distinct and in order, the one from the earlier clock included.
        ASSERT_LT(ids[i - 1], ids[i]) << i;
    }
}

} // namespace
} // namespace backend::database
