/*
 * Feeds ChildStream JSON text whole, in two pieces and byte by byte, and checks that the cuts
 * change neither the children handed over nor the verdict. Read drives one stream from the first
 * piece to Finish and returns an Outcome, which both the accepting and the refusing test judge.
 * The other tests refuse a child from inside the callback, and hold FindChildEnd against a plain
 * byte loop on seeded random texts.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "firebase/database/ChildStream.h"

using firebase::database::ChildStream;

namespace {

using Children = std::vector<std::pair<std::string, std::string>>;

// The children are kept even when the text is refused, so accepted has to be checked on its own.
struct Outcome {
    bool accepted = false;
    Children children;
};

// Feeds text in pieces cut at the given offsets (ascending) and finishes.
Outcome Read(const std::string& text, const std::vector<std::size_t>& cuts) {
    Outcome out;
    ChildStream stream([&](std::string_view key, std::string_view child) {
        // The promised readable bytes after the text (the sanitizer build
        // catches a read past the buffer).
        volatile char last = child.data()[child.size() + ChildStream::kReadableAfter - 1];
        (void)last;
        // Copies are taken, so the outcome does not depend on how long the two views stay valid.
        out.children.emplace_back(std::string(key), std::string(child));
        return true;
    });
    std::size_t from = 0;
    bool ok = true;
    for (std::size_t cut : cuts) {
        // Once a piece is refused, the && keeps later pieces and Finish from being called, and
        // accepted stays false. With cuts {2}, this feeds bytes 0 and 1, and the call after the
        // loop feeds the rest from 2.
        ok = ok && stream.Feed(std::string_view(text).substr(from, cut - from));
        from = cut;
    }
    ok = ok && stream.Feed(std::string_view(text).substr(from));
    out.accepted = ok && stream.Finish();
    EXPECT_EQ(stream.ChildCount(), out.children.size());
    return out;
}

TEST(ChildStream, HandsOverEachObjectChildWholeHoweverTheTextIsCut) {
    // The escaped quote keeps the string open, so the "}{" after it must not count as brackets.
    // The arrays then nest 202 levels deep, counting the child's own brace and the array of "e".
    const std::string big = "{\"d\":\"" + std::string(300, 'x') + "\\\"}{\",\"e\":[" + std::string(200, '[') + std::string(200, ']') + "]}";
    struct Case {
        std::string text;
        Children children;
    };
    std::vector<Case> cases = {
        {"{}", {}},
        {" null ", {}},
        {"{\"a\":{\"x\":1},\"b\":null,\"c\":{}}", {{"a", "{\"x\":1}"}, {"c", "{}"}}},
        // Brackets and quotes inside strings, escaped quotes and backslashes.
        {"{\"k\":{\"s\":\"}\\\"{\",\"t\":[\"]\"]},\"m\":{\"u\":\"\\\\\"}}",
         {{"k", "{\"s\":\"}\\\"{\",\"t\":[\"]\"]}"}, {"m", "{\"u\":\"\\\\\"}"}}},
        // Escaped keys come unescaped; repeated keys both count.
        {"{\"a\\u00e9\\\"\":{},\"a\":{},\"a\":{\"n\":[1,{\"y\":[2]}]}}",
         {{"a\xc3\xa9\"", "{}"}, {"a", "{}"}, {"a", "{\"n\":[1,{\"y\":[2]}]}"}}},
        {" \r\n{ \"a\" :\t{ } ,\n\"b\" :{\"x\":[ ]} } \n", {{"a", "{ }"}, {"b", "{\"x\":[ ]}"}}},
    };
    // A child longer than a scan block, with escapes and deep nesting.
    cases.push_back({"{\"long\":" + big + ",\"z\":{}}", {{"long", big}, {"z", "{}"}}});
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        Outcome whole = Read(text, {});
        EXPECT_TRUE(whole.accepted);
        EXPECT_EQ(whole.children, expected);
        std::vector<std::size_t> everyByte;
        // Offsets 1 to size - 1 make every piece one byte long: "{}" gets the single cut 1, giving
        // "{" and "}".
        for (std::size_t i = 1; i < text.size(); ++i) everyByte.push_back(i);
        Outcome bytes = Read(text, everyByte);
        EXPECT_TRUE(bytes.accepted);
        EXPECT_EQ(bytes.children, expected);
        for (std::size_t cut = 1; cut < text.size(); ++cut) {
            Outcome two = Read(text, {cut});
            ASSERT_TRUE(two.accepted) << "cut at " << cut;
            ASSERT_EQ(two.children, expected) << "cut at " << cut;
        }
    }
}

TEST(ChildStream, RefusesWhatIsNoObjectOfObjects) {
    // Besides children that are no objects, these cover misplaced and missing commas, an unknown
    // escape, a raw control character and a lone UTF-8 lead byte in a key, and texts that stop
    // early.
    const char* refused[] = {
        "",          "   ",          "[]",          "{\"a\":1}",     "{\"a\":\"x\"}", "{\"a\":[]}",
        "{\"a\":true}", "{\"a\":{},}",  "{\"a\":{}",     "{\"a\":{}} x",  "{a:{}}",        "{\"a\"{}}",
        "{\"a\":nul}", "{\"a\":{}}{}", "{\"\\q\":{}}",  "{\"a\x01\":{}}", "{\"\xc3\":{}}",  "nul",
        "{\"a\":{\"x\":\"}", "{,\"a\":{}}", "{\"a\":{} \"b\":{}}",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Read(text, {}).accepted);
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < std::string_view(text).size(); ++i) everyByte.push_back(i);
        EXPECT_FALSE(Read(text, everyByte).accepted);
    }
}

TEST(ChildStream, AChildTheReaderRefusesEndsTheText) {
    int seen = 0;
    // The comma operator counts the child before the key decides, so the refused "b" is included
    // in seen and "c" is never reached.
    ChildStream stream([&](std::string_view key, std::string_view) { return ++seen, key != "b"; });
    EXPECT_FALSE(stream.Feed("{\"a\":{},\"b\":{},\"c\":{}}"));
    EXPECT_EQ(seen, 2);
    // The refusal lasts: even blanks are turned down afterwards.
    EXPECT_FALSE(stream.Feed("   "));
    EXPECT_FALSE(stream.Finish());
}

// The scan over whole blocks against the same rules read byte by byte, on
// random texts of the characters that matter, in one piece and in two.
TEST(ChildStream, TheBlockScanAgreesWithAByteByByteReading) {
    // Returns the offset just past the closing bracket, or npos when the child stays open. Both
    // bracket kinds share one depth, and a backslash skips the next character outside strings too:
    // in {\}} the first brace is skipped and the result is 4.
    auto reference = [](std::string_view text) -> std::size_t {
        long depth = 0;
        bool inString = false, escape = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (escape) escape = false;
            else if (c == '\\') escape = true;
            else if (c == '"') inString = !inString;
            else if (!inString && (c == '{' || c == '[')) ++depth;
            else if (!inString && (c == '}' || c == ']') && --depth == 0) return i + 1;
        }
        return std::string_view::npos;
    };
    std::mt19937 random(7);
    // Repeated characters come up more often: of the 12, three are backslashes, two are quotes and
    // two are opening braces.
    const std::string alphabet = "\"\\{}[]a \"\\\\{";
    for (int round = 0; round < 3000; ++round) {
        std::string text = "{";
        const int length = static_cast<int>(random() % 400);
        for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        const std::size_t expected = reference(text);
        ChildStream::Nesting whole;
        ASSERT_EQ(ChildStream::FindChildEnd(text, whole), expected) << text;
        // The cut may be 0 or the full length, so either piece can be empty.
        const std::size_t cut = random() % (text.size() + 1);
        ChildStream::Nesting split;
        std::size_t found = ChildStream::FindChildEnd(std::string_view(text).substr(0, cut), split);
        if (found == std::string_view::npos) {
            // The same Nesting carries the state over the cut. The offset found counts from the
            // second piece, so a hit at 3 after a cut at 5 means 8 in the whole text.
            found = ChildStream::FindChildEnd(std::string_view(text).substr(cut), split);
            if (found != std::string_view::npos) found += cut;
        }
        // A text whose child ends before the cut is found in the first piece.
        ASSERT_EQ(found, expected) << text << " cut at " << cut;
    }
}

} // namespace
