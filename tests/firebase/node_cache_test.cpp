#include <gtest/gtest.h>

#include "firebase/database/NodeCache.h"

using firebase::database::DataSnapshot;
using namespace firebase::database::detail;

namespace {

DataSnapshot Value(const std::string& text) {
    auto parsed = DataSnapshot::Parse("", text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : DataSnapshot();
}

std::string Keys(const std::vector<DataSnapshot>& list) {
    std::string out;
    for (const auto& s : list) out += (out.empty() ? "" : ",") + s.Key() + "=" + std::string(s.RawJson());
    return out;
}

// One stream event and the child events it must give.
struct Step {
    std::string event; // "put" or "patch"
    std::string path;
    std::string data;
    std::string removed, added, changed;
    bool valueChanged;
};

void RunSteps(const std::vector<Step>& steps, const std::string& finalValue) {
    NodeCache cache;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        NodeChanges changes = s.event == "put" ? cache.Put(SplitPath(s.path), Value(s.data))
                                               : cache.Patch(SplitPath(s.path), Value(s.data));
        EXPECT_EQ(Keys(changes.Removed), s.removed) << "step " << i;
        EXPECT_EQ(Keys(changes.Added), s.added) << "step " << i;
        EXPECT_EQ(Keys(changes.Changed), s.changed) << "step " << i;
        EXPECT_EQ(changes.ValueChanged, s.valueChanged) << "step " << i;
    }
    EXPECT_EQ(cache.Value("node").RawJson(), finalValue);
}

TEST(NodeCache, ChildEventsFollowFromPutsAndPatches) {
    RunSteps(
        {
            {"put", "/", R"({"a":{"n":1},"b":{"n":2}})", "", R"(a={"n":1},b={"n":2})", "", true},
            {"put", "/a", R"({"n":5})", "", "", R"(a={"n":5})", true},
            {"put", "/b/n", "3", "", "", R"(b={"n":3})", true},        // deeper: the child's whole new value
            {"put", "/c", R"({"n":9})", "", R"(c={"n":9})", "", true},
            {"put", "/a", "null", R"(a={"n":5})", "", "", true},      // removal carries the last value
            {"patch", "/", R"({"b/n":4,"c":null,"d":true})", R"(c={"n":9})", "d=true", R"(b={"n":4})", true},
            {"put", "/b", R"({"n":4})", "", "", "", false},            // the same value again: nothing
            {"put", "/b/n", "null", R"(b={"n":4})", "", "", true},    // the last field goes: the child goes
        },
        R"({"d":true})");
}

// Children kept in key order whatever order the text gives them, a key
// given twice counting with its last value; inserts and removals keep it.
TEST(NodeCache, ChildrenOutOfOrderOrRepeatedKeepKeyOrder) {
    RunSteps(
        {
            {"put", "/", R"({"c":3,"a":1,"b":2,"a":4})", "", "a=4,b=2,c=3", "", true},
            {"patch", "/", R"({"ab":5,"0":6,"c":null})", "c=3", "ab=5,0=6", "", true}, // in the order written
            {"put", "/", R"({"b":2,"ab":5,"a":4,"0":6})", "", "", "", false},
            {"put", "/", R"({"z":1})", "0=6,a=4,ab=5,b=2", "z=1", "", true},
        },
        R"({"z":1})");
}

TEST(NodeCache, AReconnectingPutReportsOnlyRealDifferences) {
    RunSteps(
        {
            {"put", "/", R"({"a":{"x":1,"y":2},"b":1,"c":2})", "", R"(a={"x":1,"y":2},b=1,c=2)", "", true},
            // The same node again, keys in another order: no events at all.
            {"put", "/", R"({"c":2,"a":{"y":2,"x":1.0},"b":1})", "", "", "", false},
            // Changed while the stream was down: b changed, c went, e came.
            {"put", "/", R"({"a":{"x":1,"y":2},"b":7,"e":0})", "c=2", "e=0", "b=7", true},
        },
        R"({"a":{"x":1,"y":2},"b":7,"e":0})");
}

TEST(NodeCache, EmptyNodesArraysAndPlainValues) {
    RunSteps(
        {
            {"put", "/", "null", "", "", "", true}, // the first value is reported even when empty
            {"put", "/", R"({"k":{"SizeQuantity":[{"Quantity":1},{"Quantity":2}]}})", "",
             R"(k={"SizeQuantity":[{"Quantity":1},{"Quantity":2}]})", "", true},
            {"put", "/k/SizeQuantity/1/Quantity", "3", "", "", R"(k={"SizeQuantity":[{"Quantity":1},{"Quantity":3}]})", true},
            {"put", "/k/SizeQuantity/1", "null", "", "", R"(k={"SizeQuantity":[{"Quantity":1}]})", true},
            // The last element goes: the empty list and then the empty child go with it.
            {"put", "/k/SizeQuantity/0", "null", R"(k={"SizeQuantity":[{"Quantity":1}]})", "", "", true},
            {"put", "/", "[\"x\",\"y\"]", "", "0=\"x\",1=\"y\"", "", true},
        },
        R"(["x","y"])");

    NodeCache scalar;
    EXPECT_TRUE(scalar.Put({}, Value("\"text\"")).ValueChanged);
    EXPECT_EQ(scalar.Value("n").RawJson(), "\"text\"");
    EXPECT_FALSE(scalar.Put({}, Value("\"text\"")).ValueChanged);
    NodeChanges toObject = scalar.Put({"a"}, Value("1"));
    EXPECT_TRUE(toObject.ValueChanged);
    EXPECT_EQ(Keys(toObject.Added), "a=1");
    EXPECT_EQ(scalar.Value("n").RawJson(), R"({"a":1})");
}

} // namespace
