// Searching as a customer types: case and accents do not count, every word
// of the query must begin a word of the text, in any order.

#include <gtest/gtest.h>

#include "app/Utilities/SearchText.h"

using search_text::FoldedWords;
using search_text::SearchableText;
using search_text::SearchQuery;

namespace {

using Words = std::vector<std::string>;

TEST(SearchText, FoldsCaseAccentsAndPunctuationIntoWords) {
    struct Case {
        std::string text;
        Words words;
    } cases[] = {
        {"Kemeja Oxford Biru", {"kemeja", "oxford", "biru"}},
        {"  KEMEJA\tbiru  ", {"kemeja", "biru"}},
        {"Crème Brûlée", {"creme", "brulee"}},
        {"CRÈME", {"creme"}},
        {"Cre\xcc\x80me", {"creme"}}, // e followed by a combining grave accent
        {"Straße Æsir Øre Œuvre", {"strasse", "aesir", "ore", "oeuvre"}},
        {"Łódź Ğüzel İstanbul", {"lodz", "guzel", "istanbul"}},
        {"T-Shirt, 42/44 (slim)", {"t", "shirt", "42", "44", "slim"}},
        {"Levi's Levi\xe2\x80\x99s", {"levis", "levis"}},
        {"РУБАШКА Ёлка ΧΙΤΩΝ", {"рубашка", "ёлка", "χιτων"}},
        {"半袖 シャツ", {"半袖", "シャツ"}},
        {"1 × 2 ÷ 3", {"1", "2", "3"}},
        {"", {}},
        {" - / ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(FoldedWords(c.text), c.words) << c.text;
}

TEST(SearchText, AQueryMatchesWhenEachOfItsWordsBeginsAWordOfTheText) {
    const SearchableText shirt{"Kemeja Oxford Biru", "Katun lembut dengan kerah button-down"};
    const SearchableText dessert{"Crème Brûlée"};
    const SearchableText jeans{"Levi's 501"};
    struct Case {
        const char* query;
        const SearchableText& text;
        bool matches;
    } cases[] = {
        {"kemeja biru", shirt, true},
        {"biru kemeja", shirt, true},  // any order
        {"KEMEJA  Biru ", shirt, true}, // case and spaces
        {"kem", shirt, true},           // half typed
        {"kemeja bi", shirt, true},
        {"kerah katun", shirt, true},   // from the description
        {"oxford kerah", shirt, true},  // name and description together
        {"down", shirt, true},          // after the hyphen
        {"button-down", shirt, true},
        {"meja", shirt, false},         // inside a word, not at its start
        {"kemeja merah", shirt, false}, // every word must be found
        {"kemejaoxford", shirt, false},
        {"creme brulee", dessert, true},
        {"CRÈME", dessert, true},
        {"brûl", dessert, true},
        {"levis", jeans, true},
        {"levi's 50", jeans, true},
        {"levi", jeans, true},
        {"", shirt, true},              // no search: everything
        {"  ", jeans, true},
    };
    for (const auto& c : cases) EXPECT_EQ(SearchQuery(c.query).Matches(c.text), c.matches) << c.query;
    EXPECT_TRUE(SearchQuery(" - ").Empty());
    EXPECT_FALSE(SearchQuery("a").Empty());
    EXPECT_FALSE(SearchQuery("kemeja").Matches(SearchableText{}));
}

} // namespace
