/*
 * Cuts the object members out of a JSON object with a state machine that steps byte by byte,
 * except inside keys and children, which are taken in runs. Feed keeps its place in _state, _key,
 * _child and _nesting, so a piece may end at any byte. FindChildEnd looks for a child's end 64
 * bytes at a time through bit masks, and HandOver passes key and text to the callback. Finish must
 * follow the last piece, since only it tells a complete text from one cut short.
 */
#include "firebase/database/ChildStream.h"

#include "engine/json/Record.h"
#include "firebase/database/JsonScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace firebase::database {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Which of 64 bytes are quotes, backslashes, opening and closing brackets.
struct BlockMasks {
    std::uint64_t Quote = 0, Backslash = 0, Open = 0, Close = 0;
};

// Bit i of each mask stands for byte p[i], whichever branch is built. The caller must have 64
// readable bytes at p.
BlockMasks Classify(const char* p) {
    BlockMasks m;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    // '{' and '[' (and '}' and ']') differ only in the bit 0x20.
    const __m128i lower = _mm_set1_epi8(0x20), open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i folded = _mm_or_si128(v, lower);
        const int shift = 16 * i;
        // The move mask fills only the low 16 bits; widening it as unsigned before the shift lets
        // the four results sit side by side from bits 0, 16, 32 and 48.
        auto bits = [](__m128i eq) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(eq))); };
        m.Quote |= bits(_mm_cmpeq_epi8(v, quote)) << shift;
        m.Backslash |= bits(_mm_cmpeq_epi8(v, backslash)) << shift;
        m.Open |= bits(_mm_cmpeq_epi8(folded, open)) << shift;
        m.Close |= bits(_mm_cmpeq_epi8(folded, close)) << shift;
    }
#else
    for (int i = 0; i < 64; ++i) {
        const char c = p[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (c == '"') m.Quote |= bit;
        if (c == '\\') m.Backslash |= bit;
        if (c == '{' || c == '[') m.Open |= bit;
        if (c == '}' || c == ']') m.Close |= bit;
    }
#endif
    return m;
}

// Bit i set when an odd number of the bits 0..i of x are set.
std::uint64_t PrefixXor(std::uint64_t x) {
    // Each step doubles the span folded into a bit: 2, 4, 8 and on to 64. With quotes at bits 2
    // and 5 the result has bits 2, 3 and 4 set, so an opening quote counts as inside its string
    // and the closing one as outside.
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// The bytes escaped by a backslash before them; escapeNext carries an
// escape across the block's end.
std::uint64_t Escaped(std::uint64_t backslash, bool& escapeNext) {
    std::uint64_t escaped = 0;
    if (escapeNext) {
        escaped = 1;
        // Byte 0 is itself escaped, so a backslash there must not escape the byte after it.
        backslash &= ~std::uint64_t{1};
    }
    escapeNext = false;
    while (backslash) {
        const int i = __builtin_ctzll(backslash);
        if (i == 63) {
            escapeNext = true;
            break;
        }
        escaped |= std::uint64_t{1} << (i + 1);
        // The escaped byte is no escape of its own, even a backslash.
        backslash &= ~((std::uint64_t{2} << (i + 1)) - 1);
    }
    return escaped;
}

} // namespace

// n must be fresh at the child's opening bracket, which raises Depth to 1; the end is the bracket
// that brings it back to 0. Brackets and braces are counted alike, and telling them apart is left
// to the child's reader. Once an end is found, n may already describe bytes beyond it and must be
// reset before the next child.
std::size_t ChildStream::FindChildEnd(std::string_view text, Nesting& n) {
    const char* p = text.data();
    std::size_t at = 0;
    // Whole blocks at once: quotes that are not escaped open and close
    // strings, brackets outside strings nest (an escaped byte is neither:
    // outside a string that is no JSON, and the child's reader refuses it).
    while (text.size() - at >= 64) {
        const BlockMasks m = Classify(p + at);
        std::uint64_t escaped = (m.Backslash || n.EscapeNext) ? Escaped(m.Backslash, n.EscapeNext) : 0;
        std::uint64_t inside = PrefixXor(m.Quote & ~escaped);
        // A string still open from the block before flips the whole mask; bit 63 then tells
        // whether the next block starts inside one.
        if (n.InString) inside = ~inside;
        n.InString = (inside >> 63) != 0;
        std::uint64_t brackets = (m.Open | m.Close) & ~inside & ~escaped;
        while (brackets) {
            const int i = __builtin_ctzll(brackets);
            brackets &= brackets - 1;
            if ((m.Open >> i) & 1) ++n.Depth;
            else if (--n.Depth == 0) return at + static_cast<std::size_t>(i) + 1;
        }
        at += 64;
    }
    // The rest byte by byte, by the same rules.
    for (; at < text.size(); ++at) {
        const char c = p[at];
        if (n.EscapeNext) {
            n.EscapeNext = false;
            continue;
        }
        if (c == '\\') {
            n.EscapeNext = true;
        } else if (c == '"') {
            n.InString = !n.InString;
        } else if (!n.InString) {
            if (c == '{' || c == '[') ++n.Depth;
            else if ((c == '}' || c == ']') && --n.Depth == 0) return at + 1;
        }
    }
    return std::string_view::npos;
}

// No state change in Feed leads out of Refused, so a refusal is final. The constant false lets
// callers refuse and return in one statement.
bool ChildStream::Refuse() {
    _state = State::Refused;
    _child.clear();
    return false;
}

// A plain key is viewed inside _key without its quotes: "ab" has size 4, so 2 characters from
// offset 1. Other keys must pass ScanJson before ParseText unescapes them into _keyText. _keyView
// points into one of these strings, so neither may change before the child is handed over.
bool ChildStream::KeyComplete() {
    if (_keyPlain) {
        _keyView = std::string_view(_key).substr(1, _key.size() - 2);
        return true;
    }
    detail::JsonSpan span;
    if (!detail::ScanJson(_key, span, nullptr, nullptr) || span.Kind != detail::JsonKind::String) return false;
    _keyText = engine::json::ParseText(_key).get<std::string>();
    _keyView = _keyText;
    return true;
}

bool ChildStream::HandOver(std::string_view text) {
    // Counted before the call, so a child the callback refuses is included.
    ++_children;
    return _onChild(_keyView, text);
}

bool ChildStream::Feed(std::string_view piece) {
    std::size_t at = 0;
    const std::size_t n = piece.size();
    while (at < n) {
        const char c = piece[at];
        // A break consumes c through the ++at below the switch; a continue goes on from at as the
        // case left it.
        switch (_state) {
        case State::Refused: return false;
        case State::BeforeRoot:
            if (IsSpace(c)) break;
            if (c == '{') _state = State::AfterRootOpen;
            else if (c == 'n') _state = State::RootNull, _literal = 1;
            else return Refuse();
            break;
        case State::RootNull:
        case State::MemberNull:
            if (c != "null"[_literal]) return Refuse();
            // _literal starts at 1 because the n was matched on entry, and reaches 4 at the last
            // letter, even when the word is split over pieces.
            if (++_literal == 4) _state = _state == State::RootNull ? State::Done : State::AfterValue;
            break;
        case State::AfterRootOpen:
        case State::BeforeKey:
            if (IsSpace(c)) break;
            // The object may close here only straight after its opening brace; after a comma a key
            // must follow, so {"a":{},} is refused.
            if (c == '}' && _state == State::AfterRootOpen) {
                _state = State::Done;
                break;
            }
            if (c != '"') return Refuse();
            _state = State::InKey;
            _key.assign(1, '"');
            _keyEscapeNext = false;
            _keyPlain = true;
            break;
        case State::InKey: {
            // Up to the closing quote, within this piece.
            std::size_t end = at;
            while (end < n) {
                const unsigned char k = static_cast<unsigned char>(piece[end]);
                if (_keyEscapeNext) {
                    _keyEscapeNext = false;
                } else if (k == '\\') {
                    _keyEscapeNext = true;
                    _keyPlain = false;
                } else if (k == '"') {
                    break;
                } else if (k < 0x20 || k >= 0x80) {
                    _keyPlain = false;
                }
                ++end;
            }
            if (end == n) {
                // The key goes on in the next piece; _keyEscapeNext carries an escape cut off at
                // the boundary.
                _key.append(piece.substr(at));
                return true;
            }
            _key.append(piece.substr(at, end + 1 - at));
            if (!KeyComplete()) return Refuse();
            _state = State::AfterKey;
            at = end + 1;
            continue;
        }
        case State::AfterKey:
            if (IsSpace(c)) break;
            if (c != ':') return Refuse();
            _state = State::BeforeValue;
            break;
        case State::BeforeValue:
            if (IsSpace(c)) break;
            if (c == 'n') {
                _state = State::MemberNull;
                _literal = 1;
                break;
            }
            if (c != '{') return Refuse();
            _state = State::InChild;
            // Drops what the last child's scan left behind.
            _nesting = {};
            _child.clear();
            continue; // the child's scan starts at its brace
        case State::InChild: {
            const std::size_t start = at;
            const std::size_t length = FindChildEnd(piece.substr(start), _nesting);
            if (length == std::string_view::npos) {
                _child.append(piece.substr(start));
                return true;
            }
            const std::size_t end = start + length;
            bool read;
            // A child lying whole in this piece is handed over without a copy if 64 more bytes
            // follow it: one ending at 100 of 164 bytes is, one ending at 100 of 163 is copied and
            // padded.
            if (_child.empty() && n - end >= kReadableAfter) {
                read = HandOver(piece.substr(start, length));
            } else {
                _child.append(piece.substr(start, length));
                const std::size_t size = _child.size();
                // Appending may move the buffer, so the view is made afterwards; size, taken
                // before, keeps the padding out of it.
                _child.append(kReadableAfter, ' ');
                read = HandOver(std::string_view(_child.data(), size));
                _child.clear();
            }
            if (!read) return Refuse();
            _state = State::AfterValue;
            at = end;
            continue;
        }
        case State::AfterValue:
            if (IsSpace(c)) break;
            if (c == ',') _state = State::BeforeKey;
            else if (c == '}') _state = State::Done;
            else return Refuse();
            break;
        case State::Done:
            if (!IsSpace(c)) return Refuse();
            break;
        }
        ++at;
    }
    // An empty piece never enters the loop, so the state has to report an earlier refusal.
    return _state != State::Refused;
}

bool ChildStream::Finish() {
    // A text that stopped early, an empty one included, has not reached Done.
    if (_state != State::Done) return Refuse();
    return true;
}

} // namespace firebase::database
