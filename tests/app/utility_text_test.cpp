/*
 * Tables of inputs and expected texts for the string helpers of Utility: currency amounts, titles
 * made from identifiers, and encoded file names. Each table feeds a parameterised test, and the
 * stream operators give the cases a readable form in failure output. Random passwords have no
 * fixed answer, so their test checks length, alphabet and padding instead.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "app/Utilities/Utility.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << '"' << c.input << '"'; }

struct CurrencyCase {
    int value;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const CurrencyCase& c) { return out << c.value; }

class CurrencyFormat : public ::testing::TestWithParam<CurrencyCase> {};

TEST_P(CurrencyFormat, IsRupiahWithDotsBetweenGroupsOfThree) {
    EXPECT_EQ(Utility::ToCurrencyFormat(GetParam().value), GetParam().expected);
}

// INT_MIN has no positive counterpart in int, so its case catches code that simply negates the
// value before grouping the digits. The sign goes in front of the Rp.
INSTANTIATE_TEST_SUITE_P(Utility, CurrencyFormat,
                         ::testing::Values(CurrencyCase{0, "Rp0"}, CurrencyCase{7, "Rp7"}, CurrencyCase{999, "Rp999"},
                                           CurrencyCase{1000, "Rp1.000"}, CurrencyCase{150000, "Rp150.000"},
                                           CurrencyCase{1000000, "Rp1.000.000"}, CurrencyCase{-1, "-Rp1"},
                                           CurrencyCase{-2500, "-Rp2.500"},
                                           CurrencyCase{INT_MAX, "Rp2.147.483.647"},
                                           CurrencyCase{INT_MIN, "-Rp2.147.483.648"}));

class TitleString : public ::testing::TestWithParam<TextCase> {};

TEST_P(TitleString, SplitsBeforeEveryCharacterThatIsNotLowerCase) {
    EXPECT_EQ(Utility::GetTitleString(GetParam().input), GetParam().expected);
}

// A space goes before a character that is not a lower-case letter, except at the start, and the
// first letter becomes a capital. In "Home Panel" the blank and the P both get one, which makes
// three blanks in the result.
INSTANTIATE_TEST_SUITE_P(Utility, TitleString,
                         ::testing::Values(TextCase{"HomePanel", "Home Panel"},
                                           TextCase{"ShopItemDetailPanel", "Shop Item Detail Panel"},
                                           TextCase{"abcDef", "Abc Def"}, TextCase{"70", "7 0"}, TextCase{"a", "A"},
                                           TextCase{"Z", "Z"}, TextCase{"", ""}, TextCase{"-3", "- 3"},
                                           TextCase{"OnProcess", "On Process"}, TextCase{"URL", "U R L"},
                                           // a blank is a word of its own
                                           TextCase{"Home Panel", "Home   Panel"},
                                           // multi-byte characters are never split
                                           TextCase{"caféCrème", "Café Crème"}));

class EncodedFileName : public ::testing::TestWithParam<TextCase> {};

TEST_P(EncodedFileName, IsLowerCaseBase64OfTheUtf8Bytes) {
    EXPECT_EQ(Utility::EncodeFileName(GetParam().input), GetParam().expected);
    EXPECT_EQ(Utility::EncodeFileName(GetParam().input, "any salt"), GetParam().expected);
}

// Base64 turns "a" into "YQ==" and lower-casing gives "yq==". Folding the case loses information,
// so the original name cannot be decoded from the result.
INSTANTIATE_TEST_SUITE_P(Utility, EncodedFileName,
                         ::testing::Values(TextCase{"UserData", "vxnlckrhdge="}, TextCase{"", ""},
                                           TextCase{"a", "yq=="}, TextCase{"ab", "ywi="}, TextCase{"abc", "ywjj"},
                                           TextCase{"\xFF\xFE", "//4="}, TextCase{"é", "w6k="}));

TEST(Utility, GenerateRandomPWIsBase64OfThatManyRandomBytes) {
    auto isBase64 = [](const std::string& text) {
        return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
               std::string::npos;
    };
    // Base64 writes 4 characters for each started group of 3 bytes: 16 bytes make 6 groups and 24
    // characters. The last group holds a single byte, hence the two padding signs after the first
    // 22.
    auto first = Utility::GenerateRandomPW(16);
    ASSERT_EQ(first.size(), 24u);
    EXPECT_EQ(first.substr(22), "==");
    EXPECT_TRUE(isBase64(first)) << first;
    EXPECT_EQ(first.substr(0, 22).find('='), std::string::npos) << first;
    EXPECT_NE(Utility::GenerateRandomPW(16), first);

    // 24 bytes divide evenly into 8 groups, so the 32 characters need no padding.
    EXPECT_EQ(Utility::GenerateRandomPW(24).size(), 32u);
    EXPECT_EQ(Utility::GenerateRandomPW(0), "");
}

} // namespace
