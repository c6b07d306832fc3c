/*
 * Checks the JSON scanner, which judges a text and reports values as offset and length within it,
 * and DataSnapshot, which gives a node's text and its children by key. Both keep the original
 * spelling of a value and drop only the blanks around it. Bad text makes the scan return false and
 * Parse return nothing, each with an error message if the caller passed a string for one.
 */
#include <gtest/gtest.h>

#include "firebase/database/DataSnapshot.h"
#include "firebase/database/JsonScan.h"

using firebase::database::DataSnapshot;
using namespace firebase::database::detail;

namespace {

TEST(JsonScan, AcceptsWhatJsonAllowsAndRefusesTheRest) {
    struct Case {
        std::string text;
        bool valid;
    };
    // One opening bracket more than kMaxDepth, the smallest nesting past that limit.
    std::string deep(kMaxDepth + 1, '[');
    const Case cases[] = {
        {"null", true},
        {" \r\n\t{\"a\" : [1, -0.5e+3, true, false, null, \"x\"]} ", true},
        {"\"caf\xc3\xa9 \\u00e9 \\ud83d\\ude00 \\\" \\\\ \\/ \\b\\f\\n\\r\\t\"", true},
        {"{}", true},
        {"[]", true},
        {"", false},                   // an empty body
        {"   ", false},
        {"<html>Bad gateway</html>", false}, // garbage
        {"{\"a\":1", false},           // a reply cut in the middle
        {"{\"a\":\"b", false},
        {"{\"a\":1}}", false},         // text after the value
        {"{'a':1}", false},
        {"{\"a\":01}", false},
        {"{\"a\":1.}", false},
        {"{\"a\":-}", false},
        {"[1,]", false},
        {"{\"a\":1,}", false},
        {"\"\\x\"", false},
        {"\"\\ud83d\"", false},        // a lone surrogate
        {"\"\\ude00\"", false},
        {"\"a\x01\"", false},          // a control character
        {"\"\xc3\"", false},           // cut UTF-8
        {"\"\xc0\xaf\"", false},       // overlong UTF-8
        {"\"\xed\xa0\x80\"", false},   // an encoded surrogate
        {"tru", false},
        {deep, false},                 // nesting too deep (no stack overflow)
    };
    for (const auto& c : cases) {
        // Both are new for each case, so a message left by an earlier bad text cannot satisfy the
        // check below.
        JsonSpan span;
        std::string error;
        EXPECT_EQ(ScanJson(c.text, span, nullptr, &error), c.valid) << c.text.substr(0, 40);
        if (!c.valid) {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(JsonScan, FindsTheMembersOfAnObjectAndTheElementsOfAnArray) {
    std::string text = R"( {"a\"b":{"x":[1,2]},"c":"d", "e" : null} )";
    JsonSpan span;
    std::vector<JsonMember> members;
    ASSERT_TRUE(ScanJson(text, span, &members, nullptr));
    EXPECT_EQ(span.Kind, JsonKind::Object);
    // The span starts at the brace, offset 1, and leaves out the outer blanks, but the blanks
    // before and after "e" stay because it is a cut of the text itself.
    EXPECT_EQ(text.substr(span.Offset, span.Length), R"({"a\"b":{"x":[1,2]},"c":"d", "e" : null})");
    ASSERT_EQ(members.size(), 3u);
    // Keys come out unescaped, while values are only located: the second one still has its quotes
    // when cut from the text.
    EXPECT_EQ(members[0].Key, "a\"b");
    EXPECT_EQ(text.substr(members[0].Value.Offset, members[0].Value.Length), R"({"x":[1,2]})");
    EXPECT_EQ(text.substr(members[1].Value.Offset, members[1].Value.Length), "\"d\"");
    EXPECT_EQ(members[2].Value.Kind, JsonKind::Null);

    // The vector still holds three members from the scan above; a size of 2 shows that a scan
    // replaces them instead of appending.
    ASSERT_TRUE(ScanJson("[10, {\"k\":1}]", span, &members, nullptr));
    ASSERT_EQ(members.size(), 2u);
    // Array elements get their index as key, so callers can treat arrays and objects alike.
    EXPECT_EQ(members[0].Key, "0");
    EXPECT_EQ(members[1].Key, "1");
}

TEST(DataSnapshot, KeepsTheTextAndGivesChildrenWithoutNulls) {
    auto node = DataSnapshot::Parse("ShopItemData", R"({"A9":{"Name":"x"},"A10":{"Name":"y"},"Gone":null})");
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->Exists());
    EXPECT_EQ(node->Key(), "ShopItemData");
    ASSERT_EQ(node->ChildrenCount(), 2u);
    auto children = node->Children();
    // Children follow the order of the text; comparing the keys as strings would put A10 before
    // A9.
    EXPECT_EQ(children[0].Key(), "A9");
    EXPECT_EQ(children[0].RawJson(), R"({"Name":"x"})");
    EXPECT_EQ(children[1].Value()["Name"], "y");
    EXPECT_FALSE(node->Child("Gone"));
    ASSERT_TRUE(node->Child("A10"));
    EXPECT_EQ(node->Child("A10")->Child("Name")->RawJson(), "\"y\"");

    // A null node is a successful parse of something that does not exist. An empty result is kept
    // for text that is not JSON, as in the last case below.
    auto missing = DataSnapshot::Parse("u1", "null");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->Exists());
    EXPECT_EQ(missing->Key(), "u1");
    EXPECT_EQ(missing->RawJson(), "");
    EXPECT_TRUE(missing->Value().is_null());
    EXPECT_EQ(missing->ChildrenCount(), 0u);

    auto scalar = DataSnapshot::Parse("n", " 42 ");
    ASSERT_TRUE(scalar);
    EXPECT_EQ(scalar->RawJson(), "42");
    EXPECT_EQ(scalar->ChildrenCount(), 0u);

    std::string error;
    EXPECT_FALSE(DataSnapshot::Parse("x", "{\"a\":", &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
