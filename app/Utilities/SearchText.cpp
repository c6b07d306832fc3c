#include "app/Utilities/SearchText.h"

#include "engine/text/Utf8.h"

namespace search_text {

namespace {

// U+00C0 .. U+017F without their accents, lower case; "" marks a sign that
// separates words (the multiplication and division signs).
constexpr const char* kLatin[] = {
    // U+00C0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",
    // U+0100
    "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",
    "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",
    "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",
    "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l",
    "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",
    "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",
    "s", "s", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u",
    "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",
};
static_assert(sizeof kLatin / sizeof kLatin[0] == 0x180 - 0xC0);

enum class Kind { Letter, Separator, Silent };

Kind KindOf(char32_t c) {
    if (c < 0x80) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return Kind::Letter;
        return c == '\'' ? Kind::Silent : Kind::Separator;
    }
    if (c >= 0x300 && c <= 0x36F) return Kind::Silent; // combining accents
    if (c == 0x2019 || c == 0x2018 || c == 0x02BC) return Kind::Silent; // typographic apostrophes
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return Kind::Separator; // Latin-1 signs and spaces
    if ((c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) || c == 0xFEFF || c == 0xFFFD) return Kind::Separator;
    return Kind::Letter;
}

// Appends the folded form of a letter.
void AppendFolded(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return;
    }
    if (c >= 0xC0 && c < 0x180) {
        out += kLatin[c - 0xC0];
        return;
    }
    // Greek and Cyrillic capitals to small letters.
    if ((c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F)) c += 0x20;
    else if (c >= 0x400 && c <= 0x40F) c += 0x50;
    engine::utf8::Append(out, c);
}

// Appends " word" for every word of the text.
void FoldInto(std::string& out, std::string_view text) {
    bool inWord = false;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = engine::utf8::Next(text, i);
        switch (KindOf(c)) {
        case Kind::Silent: break;
        case Kind::Separator: inWord = false; break;
        case Kind::Letter:
            if (!inWord) out += ' ';
            inWord = true;
            AppendFolded(out, c);
            break;
        }
    }
}

} // namespace

std::vector<std::string> FoldedWords(std::string_view text) {
    std::string folded;
    FoldInto(folded, text);
    std::vector<std::string> words;
    for (std::size_t start = 0; start < folded.size();) {
        const std::size_t end = folded.find(' ', start + 1);
        words.push_back(folded.substr(start + 1, (end == std::string::npos ? folded.size() : end) - start - 1));
        start = end == std::string::npos ? folded.size() : end;
    }
    return words;
}

SearchableText::SearchableText(std::initializer_list<std::string_view> parts) {
    for (auto part : parts) FoldInto(_folded, part);
}

SearchQuery::SearchQuery(std::string_view typed) {
    for (auto& word : FoldedWords(typed)) _words.push_back(" " + word);
}

bool SearchQuery::Matches(const SearchableText& text) const {
    for (const auto& word : _words)
        if (text.Folded().find(word) == std::string::npos) return false;
    return true;
}

} // namespace search_text
