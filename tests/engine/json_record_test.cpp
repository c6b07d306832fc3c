/*
 * Writes records to JSON text and reads them back from it. A record lists its keys and members
 * once, in a Fields template that takes a visitor, and both directions use that list; the order of
 * its calls is the order of the written keys.
 */
#include <gtest/gtest.h>

#include "engine/json/Record.h"

namespace {

enum class Kind : int { A = 0, B = 1 };

struct Line {
    std::string Size;
    int Quantity = 0;
    template <class V>
    void Fields(V& v) {
        v("Size", Size);
        v("Quantity", Quantity);
    }
};

struct Sample {
    // A default other than empty lets the reading test tell an absent key from an empty one.
    std::string Id = "none";
    Kind Type = Kind::A;
    double CreatedOn = 0;
    std::vector<Line> Lines;
    std::shared_ptr<Line> Extra;
    template <class V>
    void Fields(V& v) {
        v("Id", Id);
        v("Type", Type);
        v("CreatedOn", CreatedOn);
        v("Lines", Lines);
        v("Extra", Extra);
    }
};

} // namespace

TEST(JsonRecord, WritesKeysInDeclarationOrderWithEnumsAsIntegers) {
    Sample s;
    s.Id = "x1";
    s.Type = Kind::B;
    // A double is written with its decimal point even when whole, hence the ".0" in the expected
    // text.
    s.CreatedOn = 1700000000000.0;
    s.Lines = {{"M", 2}};
    EXPECT_EQ(engine::json::ToJsonText(s),
              R"({"Id":"x1","Type":1,"CreatedOn":1700000000000.0,"Lines":[{"Size":"M","Quantity":2}],"Extra":null})");
}

TEST(JsonRecord, ReadingIsLenientButMalformedTextThrows) {
    struct Case {
        const char* text;
        std::string id;
        int quantity;
    } cases[] = {
        {R"({"Id":"a","Unknown":5,"Lines":[{"Size":"S","Quantity":"3"}]})", "a", 3}, // unknown key, number as text
        {R"({"Lines":[{"Quantity":1e20}]})", "none", 0},                            // out of range keeps the default
        {R"({"Id":7,"Lines":[{"Quantity":true}]})", "7", 0},                         // wrong kinds
    };
    for (auto& c : cases) {
        auto s = engine::json::FromJsonText<Sample>(c.text);
        // A null result stands for empty or null text, so it is ruled out before the fields are
        // read.
        ASSERT_NE(s, nullptr) << c.text;
        EXPECT_EQ(s->Id, c.id) << c.text;
        ASSERT_EQ(s->Lines.size(), 1u) << c.text;
        EXPECT_EQ(s->Lines[0].Quantity, c.quantity) << c.text;
    }
    EXPECT_EQ(engine::json::FromJsonText<Sample>(""), nullptr);
    EXPECT_EQ(engine::json::FromJsonText<Sample>("  null "), nullptr);
    // Text that breaks off is an error, unlike empty text, which gives a null pointer.
    EXPECT_THROW(engine::json::FromJsonText<Sample>("{\"Id\": "), engine::json::JsonError);
}
