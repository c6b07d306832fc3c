/*
 * Exercises name-to-enum parsing and the deep copy of records. ParseEnum finds its names in an
 * EnumNames specialisation, and Clone finds the fields to copy through a record's Fields method,
 * so the small enum and the two records here supply just those hooks. The clone test fills a
 * nested record, copies it, then changes the copy and looks at the source again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Records/AuthErrorEnum.h"
#include "app/Utilities/Clone.h"

using Dunmarel::Assets::Scripts::Utilities::EnumParseError;
using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

enum class ColourEnum : int { Red = 0, DarkBlue = 1 };

} // namespace

// An explicit specialisation has to stand in a namespace that encloses the primary template, so
// the unnamed namespace is closed before it and reopened after it.
template <>
struct EnumNames<ColourEnum> {
    static constexpr std::string_view TypeName = "ColourEnum";
    static constexpr EnumName<ColourEnum> Values[] = {{ColourEnum::Red, "Red"}, {ColourEnum::DarkBlue, "DarkBlue"}};
};

namespace {

TEST(Utility, ParseEnumComparesNamesWithoutRegardToCase) {
    EXPECT_EQ(Utility::ParseEnum<ColourEnum>("DarkBlue"), ColourEnum::DarkBlue);
    EXPECT_EQ(Utility::ParseEnum<ColourEnum>("darkblue"), ColourEnum::DarkBlue);
    EXPECT_EQ(Utility::ParseEnum<ColourEnum>("RED"), ColourEnum::Red);
    EXPECT_EQ(Utility::ParseEnum<AuthErrorEnum>("wrongpassword"), AuthErrorEnum::WrongPassword);
}

TEST(Utility, ParseEnumOfATextThatNamesNoValueFails) {
    // Matching is on the whole name: blanks are not trimmed, "1" is not taken as the number of
    // DarkBlue, and "Redd" does not pass as Red.
    for (const char* text : {"", "Green", "Dark Blue", " Red", "1", "Redd"})
        EXPECT_THROW(Utility::ParseEnum<ColourEnum>(text), EnumParseError) << '"' << text << '"';
    try {
        Utility::ParseEnum<ColourEnum>("Green");
        FAIL();
    } catch (const EnumParseError& error) {
        EXPECT_STREQ(error.what(), "\"Green\" names no value of ColourEnum");
    }
}

struct SizeRecord {
    std::string Size;
    int Quantity = 0;
    template <class V>
    void Fields(V& v) {
        v("Size", Size);
        v("Quantity", Quantity);
    }
};

struct ItemRecord {
    std::string ItemId;
    ColourEnum Colour = ColourEnum::Red;
    std::vector<SizeRecord> Sizes;
    std::shared_ptr<SizeRecord> Featured;
    int NotSerialised = -1; // not listed in Fields
    template <class V>
    void Fields(V& v) {
        v("ItemId", ItemId);
        v("Colour", Colour);
        v("Sizes", Sizes);
        v("Featured", Featured);
    }
};

TEST(Utility, CloneCopiesTheListedFieldsDeeplyAndOnlyThose) {
    ItemRecord source;
    source.ItemId = "item-1";
    source.Colour = ColourEnum::DarkBlue;
    source.Sizes = {{"S", 2}, {"XL", 5}};
    source.Featured = std::make_shared<SizeRecord>(SizeRecord{"M", 3});
    source.NotSerialised = 42;

    ItemRecord copy = Utility::Clone(source);
    EXPECT_EQ(copy.ItemId, "item-1");
    EXPECT_EQ(copy.Colour, ColourEnum::DarkBlue);
    ASSERT_EQ(copy.Sizes.size(), 2u);
    EXPECT_EQ(copy.Sizes[1].Size, "XL");
    EXPECT_EQ(copy.Sizes[1].Quantity, 5);
    ASSERT_NE(copy.Featured, nullptr);
    // A different pointer shows that the pointed-to record was copied, not shared.
    EXPECT_NE(copy.Featured, source.Featured);
    EXPECT_EQ(copy.Featured->Quantity, 3);
    // The source holds 42, but Fields does not pass this member on, so the copy keeps the -1 of a
    // freshly made ItemRecord.
    EXPECT_EQ(copy.NotSerialised, -1);

    copy.Sizes[0].Quantity = 0;
    copy.Featured->Quantity = 0;
    EXPECT_EQ(source.Sizes[0].Quantity, 2);
    EXPECT_EQ(source.Featured->Quantity, 3);

    // A list of records is cloned the same way.
    auto sizes = Utility::Clone(source.Sizes);
    sizes[0].Quantity = 9;
    EXPECT_EQ(source.Sizes[0].Quantity, 2);
}

} // namespace
