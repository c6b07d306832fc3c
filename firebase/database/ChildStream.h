#pragma once
// The children of a JSON object picked out of its text while the text
// arrives in pieces, for a reader that wants each child whole but never the
// whole text: a child that is an object is handed over as soon as its
// closing brace is in, and only an unfinished child is kept between pieces.
// Inside a child only strings and nesting are followed, nothing is checked:
// the caller reads each child with a checking reader and refuses what that
// reader refuses. Everything outside the children (the root's braces, the
// keys, the separators, what follows the root) is checked here, so the text
// as a whole is JSON when every child handed over is.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace firebase::database {

class ChildStream {
public:
    // Readable bytes that always follow a child's text handed over (a reader
    // that looks a little past a text's end finds them; they are not JSON).
    static constexpr std::size_t kReadableAfter = 64;

    // onChild(key, text): the key unescaped and the child's JSON, both valid
    // during the call. Answering false refuses the text.
    using ChildVisit = std::function<bool(std::string_view key, std::string_view text)>;
    explicit ChildStream(ChildVisit onChild) : _onChild(std::move(onChild)) {}

    // The next piece of the text. False once the text is refused: the root
    // is neither an object nor null, a member holds something other than an
    // object or null (a member holding null is no child), the text outside
    // the children is not JSON, or onChild answered false.
    bool Feed(std::string_view piece);
    // The end of the text: true when it held one object (or null) whose
    // children were all handed over, with nothing but whitespace after it.
    bool Finish();
    // Children handed over so far.
    std::size_t ChildCount() const { return _children; }

    // Where a child's closing brace is, followed across pieces.
    struct Nesting {
        std::int64_t Depth = 0;
        bool InString = false;
        bool EscapeNext = false;
    };
    // Scans text on from nesting; the offset just past the brace that closes
    // the child, or npos when the text ends first (nesting then holds where
    // the scan stands). Exposed for its tests: the block-wise scan must agree
    // with a byte-wise reading.
    static std::size_t FindChildEnd(std::string_view text, Nesting& nesting);

private:
    enum class State { BeforeRoot, RootNull, AfterRootOpen, BeforeKey, InKey, AfterKey, BeforeValue, MemberNull, InChild, AfterValue, Done, Refused };

    bool Refuse();
    bool KeyComplete();
    bool HandOver(std::string_view text);

    ChildVisit _onChild;
    State _state = State::BeforeRoot;
    std::size_t _literal = 0; // letters of "null" matched so far
    std::string _key;         // the key being read, with its quotes
    bool _keyEscapeNext = false;
    bool _keyPlain = true; // no escape, no control or non-ASCII byte
    std::string _keyText;  // the key unescaped when it is not plain
    std::string_view _keyView;
    Nesting _nesting;
    std::string _child; // an unfinished child carried over from earlier pieces
    std::size_t _children = 0;
};

} // namespace firebase::database
