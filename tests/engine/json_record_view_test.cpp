#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/json/RecordView.h"

namespace {

using engine::json::Json;

enum class State : int { Waiting = 0, Done = 3 };
enum class Small : std::uint8_t { Zero = 0 };

struct Line {
    std::string Size = "?";
    int Quantity = -1;
    template <class V>
    void Fields(V& v) {
        v("Size", Size);
        v("Quantity", Quantity);
    }
};

// Every kind of field a stored record holds.
struct Everything {
    std::string Id = "none";
    int Count = 7;
    unsigned Positive = 9;
    std::int64_t Big = 11;
    std::uint64_t Huge = 13;
    double Price = 1.25;
    float Ratio = 0.5f;
    bool Flag = true;
    State Status = State::Done;
    Small Tiny = Small::Zero;
    std::vector<Line> Lines;
    Line Main;
    std::shared_ptr<Line> Extra;
    std::optional<int> Maybe;
    std::map<std::string, Line> ByName;
    Json Raw;
    // Names of the lengths that keys are compared at in different ways.
    std::string Comment, DeliveryInstructions, LongerThanFortyEightBytesTheLimitOfComparingInPlace;
    template <class V>
    void Fields(V& v) {
        v("Id", Id);
        v("Count", Count);
        v("Positive", Positive);
        v("Big", Big);
        v("Huge", Huge);
        v("Price", Price);
        v("Ratio", Ratio);
        v("Flag", Flag);
        v("Status", Status);
        v("Tiny", Tiny);
        v("Lines", Lines);
        v("Main", Main);
        v("Extra", Extra);
        v("Maybe", Maybe);
        v("ByName", ByName);
        v("Raw", Raw);
        v("Comment", Comment);
        v("DeliveryInstructions", DeliveryInstructions);
        v("LongerThanFortyEightBytesTheLimitOfComparingInPlace", LongerThanFortyEightBytesTheLimitOfComparingInPlace);
    }
};

// Lists in every shape: of records of the same type (inside one another),
// of lists, of numbers.
struct Branch {
    std::string Name = "?";
    std::vector<Branch> Children;
    std::vector<double> Marks;
    std::vector<std::vector<int>> Grid;
    template <class V>
    void Fields(V& v) {
        v("Name", Name);
        v("Children", Children);
        v("Marks", Marks);
        v("Grid", Grid);
    }
};

template <class T = Everything>
std::string TreeRead(const std::string& text) {
    T record;
    engine::json::FromJson(engine::json::ParseText(text), record);
    return engine::json::ToJsonText(record);
}

} // namespace

TEST(JsonRecordView, ReadsExactlyWhatTheTreeReaderReads) {
    const std::string deep = std::string(200, '[') + "1" + std::string(200, ']');
    const char* cases[] = {
        R"({})",
        R"({"Id":"a","Count":3,"Positive":4,"Big":-5,"Huge":6,"Price":2.5,"Ratio":0.25,"Flag":false,"Status":0,"Tiny":0})",
        // unknown keys, at every depth
        R"({"Zzz":1,"Lines":[{"Size":"M","Quantity":2,"Colour":"red"}],"Extra":{"Unknown":[1,2]},"Id":"b"})",
        // wrong kinds keep the defaults
        R"({"Flag":"true","Main":{"Size":false}})",
        R"({"Flag":null,"Id":"after a boolean field of the wrong kind"})",
        R"({"Id":true,"Count":"x","Flag":1,"Status":"done","Lines":{"Size":"S"},"Extra":5,"ByName":[1],"Maybe":"no"})",
        // numbers as text, numbers as the text field, floats into integers
        R"({"Id":152,"Count":"42","Big":"-9000000000","Price":"3.75","Status":"3","Positive":"-1","Huge":1.9e3})",
        R"({"Id":1.5,"Count":2.9,"Big":-2.9,"Ratio":1e-3})",
        R"({"Id":-0,"Count":-0.0,"Price":-0})",
        R"({"Id":1e300,"Price":1e300,"Ratio":1e300})",
        // out of range keeps the default
        R"({"Count":3000000000,"Positive":-1,"Big":9223372036854775807,"Huge":18446744073709551615,"Tiny":300,"Status":1e20})",
        R"({"Count":-2147483648,"Positive":4294967295,"Big":-9223372036854775808})",
        // null: records and options cleared, plain fields kept
        R"({"Id":null,"Count":null,"Extra":null,"Maybe":null,"Lines":null,"ByName":null,"Raw":null})",
        R"({"Extra":{"Size":"L"},"Maybe":8,"ByName":{"b":{"Quantity":2},"a":{"Size":"XS"}}})",
        // repeated keys: the last one counts, also inside maps
        R"({"Id":"first","Id":"last","Extra":{"Size":"S","Quantity":1},"Extra":{"Quantity":2}})",
        R"({"ByName":{"x":{"Size":"S","Quantity":1},"x":{"Quantity":2}}})",
        // JSON kept as it is, with its key order
        R"({"Raw":{"b":1,"a":[true,null,"x"],"c":{"d":2.5}}})",
        // unicode and escapes
        R"({"Id":"Kemeja \u00e9t\u00e9 \ud83d\ude00 \"q\" \\ \/","Lines":[{"Size":"\u0000"}]})",
        "{\"Id\":\"Baju b\xc3\xa1tik\"}",
        // strings taken as they stand and strings unescaped: escapes at the
        // ends, only escapes, structure inside, whitespace after, the DEL
        // byte (no control character), lengths around sixteen bytes
        R"({"Id":"","Lines":[{"Size":"a,b}c]:{"},{"Size":"end\n"},{"Size":"\"start"},{"Size":"\\\\\\\""}]})",
        "{\"Id\" : \"spaced\"  ,\"Lines\":[{\"Size\":\"x\"\t\r\n }, {\"Size\":\"\\u0041\" }]}",
        "{\"Id\":\"del\x7f\",\"Main\":{\"Size\":\"0123456789abcde\"}}",
        R"({"Id":"0123456789abcdef","Main":{"Size":"0123456789abcdefg"},"Lines":[{"Size":"0123456789abcde\\"},{"Size":"0123456789abcdef\\"}]})",
        R"({"Id":"a long text without escapes, of more than sixty-four bytes, read in several steps","Main":{"Size":"and one whose only escape comes at the very end of its many bytes\t"}})",
        // keys that nearly name a field, each after the field it nearly
        // names: a byte more or less, another byte at the start, in the
        // middle or at the end
        R"({"Comment":"c","Commen":"x","Comments":"x","comment":"x","CommenT":"x","Comme\"t":"x"})",
        R"({"Positive":4,"Positives":5,"Positiv":6,"PositivE":7,"Positive\"":8})",
        R"({"DeliveryInstructions":"d","DeliveryInstruction":"x","DeliveryInstructionsX":"x","DeliveryXnstructions":"x",)"
        R"("DeliveryInstructionZ":"x","XeliveryInstructions":"x","DeliveryInstructionsFor":"x","DeliveryInstructionsForTheCourier":"x"})",
        R"({"DeliveryInstructions":"d","Deliver\u0079Instructions":"escaped","Comm\u0065nt":"escaped"})",
        R"({"LongerThanFortyEightBytesTheLimitOfComparingInPlace":"l","LongerThanFortyEightBytesTheLimitOfComparingInPlac":"x",)"
        R"("LongerThanFortyEightBytesTheLimitOfComparingInPlaceX":"x","LongerThanFortyEightBytesTheLimitOfComparingInPlacE":"x"})",
        R"({"LongerThanFortyEightBytesTheLimitOfComparingInPlace":"l","LongerThan\u0046ortyEightBytesTheLimitOfComparingInPlace":"escaped"})",
        // escaped keys, an empty key, members out of field order, whitespace everywhere
        R"({"\u0049d":"escaped","":1,"Count":4,"Id\u0000":"not Id","Coun":5,"Counts":6,"Count\"":7})",
        R"({"ByName":{"\u0041":{"Size":"esc"},"B\"":{}},"Zzz":{"\u00e9\n":[1]}})",
        R"({"Raw":3,"Maybe":2,"Lines":[],"Flag":false,"Id":"backwards"})",
        R"({"Raw":-12.5e3,"Lines":[{"Size":"S"}],"Id":"after a number kept as it is"})",
        " \n{ \"Id\" : \"w\" ,\t\"Raw\" : [ 1 , { \"a\" : 2 } ] ,\"Lines\":[ {\"Size\" :\"S\"} ] }\r\n",
        // a record field inside, of the wrong kind and right; unknown members of every kind
        R"({"Main":{"Size":"S","Quantity":2.5},"Lines":[1,"x",null,{"Size":5},[],{"Quantity":"3"}]})",
        R"({"Main":[1],"Zzz":{"a":[[[{"b":null}]]],"c":-1.5e-7,"d":"\u00e9"},"Yyy":[true,false,null],"Id":"c"})",
        // repeated lists, maps and kept JSON: the last one counts
        R"({"Lines":[{"Size":"S"}],"Lines":[{"Size":"M"},{"Size":"L"}],"ByName":{"a":{}},"ByName":{"b":{}}})",
        R"({"Raw":[1],"Raw":{"x":1,"x":2},"Maybe":1,"Maybe":null,"Extra":{"Size":"S"},"Extra":null})",
        // more number forms
        R"({"Id":-0.0,"Count":1E2,"Big":-1.0e-2,"Huge":1e19,"Price":12345678901234567890,"Ratio":-0})",
        R"({"Id":123456789012345678,"Huge":9223372036854775808,"Big":"  42","Count":"4x"})",
    };
    for (const char* text : cases) {
        auto viewed = engine::json::ReadRecordText<Everything>(text);
        ASSERT_TRUE(viewed) << text;
        EXPECT_EQ(engine::json::ToJsonText(*viewed), TreeRead(text)) << text;
    }
    std::string nested = R"({"Raw":)" + deep + "}";
    auto viewed = engine::json::ReadRecordText<Everything>(nested);
    ASSERT_TRUE(viewed);
    EXPECT_EQ(engine::json::ToJsonText(*viewed), TreeRead(nested));
}

TEST(JsonRecordView, ReadsListsAsTheTreeReaderReadsThem) {
    std::string longList = "[";
    for (int i = 0; i < 100; ++i) longList += std::string(i ? "," : "") + R"({"Name":"n)" + std::to_string(i) + R"(","Marks":[true]})";
    longList += "]";
    const std::string cases[] = {
        R"({"Name":"root","Children":[{"Name":"a","Children":[{"Name":"a1"},{"Name":"a2","Children":[{}]}]},{"Name":"b"}]})",
        R"({"Children":[{"Children":[{"Marks":[false,true]}],"Marks":[true]},{"Grid":[[1,2],[],[3]]}],"Marks":[false]})",
        // elements of the wrong kind keep their defaults; a list of the wrong kind is passed over
        R"({"Children":[1,null,"x",{"Name":"kept"},[]],"Marks":[1,"true",null,true],"Grid":[[1,"2",null],{"a":1},3]})",
        R"({"Children":{"Name":"no list"},"Marks":true,"Grid":[[[1]]],"Name":"after"})",
        R"({"Children":[],"Marks":[],"Grid":[]})",
        // a repeated list: the last one counts, however long the first
        R"({"Children":)" + longList + R"(,"Children":[{"Name":"last"}]})",
        R"({"Children":)" + longList + R"(,"Grid":[[1]]})",
    };
    for (const std::string& text : cases) {
        auto viewed = engine::json::ReadRecordText<Branch>(text);
        ASSERT_TRUE(viewed) << text.substr(0, 80);
        EXPECT_EQ(engine::json::ToJsonText(*viewed), TreeRead<Branch>(text)) << text.substr(0, 80);
    }
}

// A value nested as deep as the reader goes reads in every kind of field,
// also where a record was expected; one level more gives no record (the tree
// reader then reads it).
TEST(JsonRecordView, ReadsNestingUpToItsDepthInEveryKindOfField) {
    constexpr int levels = engine::json::OnDemandDocument::kMaxDepth - 1; // below the record itself
    for (const char* field : {"Count", "Main", "Lines", "Zzz"}) {
        for (int extra : {0, 1}) {
            const std::string text = std::string(R"({")") + field + R"(":)" + std::string(levels + extra, '[') + std::string(levels + extra, ']') + "}";
            auto viewed = engine::json::ReadRecordText<Everything>(text);
            EXPECT_EQ(viewed != nullptr, extra == 0) << field << " nested " << levels + extra;
            if (viewed) {
                EXPECT_EQ(engine::json::ToJsonText(*viewed), TreeRead(text)) << field;
            }
        }
    }
}

TEST(JsonRecordView, GivesNoRecordForWhatItCannotRead) {
    const std::string tooDeep = R"({"Raw":)" + std::string(2000, '[') + std::string(2000, ']') + "}";
    const std::string refused[] = {
        "",
        "   ",
        "[1,2]",
        "\"text\"",
        "null",
        R"({"Id":"a")",
        R"({"Id":"a"} {"Id":"b"})",
        "{\"Id\":\"\xff\xfe\"}",                 // invalid UTF-8
        R"({"Huge":123456789012345678901234567890})", // beyond 64 bits: the tree reader takes it
        tooDeep,
        R"({"Zzz":)" + std::string(2000, '[') + std::string(2000, ']') + R"(,"Id":"a"})",
        // malformed where the reader looks only to pass over
        R"({"Zzz":tru,"Id":"a"})",
        R"({"Flag":tru})",
        R"({"Flag":falsey})",
        R"({"Flag":nul})",
        R"({"Zzz":nul})",
        R"({"Zzz":01})",
        R"({"Zzz":1.})",
        R"({"Zzz":"\x"})",
        R"({"Zzz":"\u12"})",
        R"({"Zzz":{"a" 1}})",
        R"({"\q":1})",            // a bad escape in a key
        R"({"Zzz":{"\q":1}})",    // and in a key passed over
        R"({"Zzz":[1,],"Id":"a"})",
        R"({"Id":"a",})",
        R"({"Id" "a"})",
        R"({"Id":"a" "Count":1})",
        R"({"Id":"a"]})",
        "{\"Zzz\":\"\xc3\"}",      // invalid UTF-8 in a value passed over
        "{\"\xe2\x82\":1}",           // and in a key
        "{\"Id\":\"a\tb\"}",         // a control character unescaped
        "{\"Id\":\"\x01" "ab\"}",    // at either end of a string without escapes
        "{\"Id\":\"0123456789abcdef\x1f\"}",
        "{\"Id\":\"\\n\x1f\"}",         // beside an escape
        "{\"I\x01\":1}",              // and in a key
        R"({"Id":"\ud800"})",     // half a surrogate pair
        R"({"Zzz":"\udc00x"})",
        // a record field given twice: the tree reads only the last one
        R"({"Main":{"Size":"S","Quantity":1},"Main":{"Quantity":2}})",
    };
    for (const auto& text : refused) EXPECT_FALSE(engine::json::ReadRecordText<Everything>(text)) << text.substr(0, 60);
}

// A text inside a larger buffer is read in place: what follows it is looked
// at, never taken for part of it.
TEST(JsonRecordView, ReadsATextInPlaceWithoutItsNeighbours) {
    const std::string padding(80, ' ');
    const std::string buffer = R"({"Id":"a","Count":12})" R"(34,"Id":"b"})" + padding;
    const std::size_t first = std::string_view(R"({"Id":"a","Count":12})").size();
    auto record = engine::json::ReadRecordText<Everything>(std::string_view(buffer).substr(0, first), buffer.size() - first);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Id, "a");
    EXPECT_EQ(record->Count, 12);
    // Cut short, it is refused though the buffer goes on with what would close it.
    EXPECT_FALSE(engine::json::ReadRecordText<Everything>(std::string_view(buffer).substr(0, first - 1), buffer.size() - first + 1));
    const std::string cut = R"({"Id":"a")";
    const std::string closing = cut + "}" + padding;
    EXPECT_FALSE(engine::json::ReadRecordText<Everything>(std::string_view(closing).substr(0, cut.size()), closing.size() - cut.size()));
}

