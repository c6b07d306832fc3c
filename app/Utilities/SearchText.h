#pragma once
// Finding texts the way a customer types a search: without regard to letter
// case or accents, word by word.
//
// A text is folded once into its words: letters and digits, lower case, the
// accents of Latin letters taken off ("Crème Brûlée" -> "creme brulee",
// "Straße" -> "strasse"); apostrophes vanish ("Levi's" -> "levis") and
// anything else that is no letter or digit separates words ("T-Shirt" ->
// "t shirt"). A query matches a text when every word of the query begins a
// word of the text, in any order: "kemeja biru" and "biru kem" find
// "Kemeja Oxford Biru" (a word half typed already finds it), "meja" does not.
// An empty query (nothing but spaces) matches everything.
//
// Letters beyond Latin, Greek and Cyrillic are compared as they are written.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace search_text {

// The folded words of a text, in order.
std::vector<std::string> FoldedWords(std::string_view text);

// A text prepared for matching (the name and description of an item, ...).
class SearchableText {
public:
    SearchableText() = default;
    // The parts are searched as one text.
    explicit SearchableText(std::initializer_list<std::string_view> parts);
    // " word word ...": every folded word behind a space.
    const std::string& Folded() const { return _folded; }

private:
    std::string _folded;
};

class SearchQuery {
public:
    SearchQuery() = default;
    explicit SearchQuery(std::string_view typed);

    bool Empty() const { return _words.empty(); }
    bool Matches(const SearchableText& text) const;
    // The folded words, each behind a space as in SearchableText::Folded.
    const std::vector<std::string>& Words() const { return _words; }

private:
    std::vector<std::string> _words;
};

} // namespace search_text
