/*
 * Walks JSON text once with a recursive-descent scanner and, separately, writes text as a JSON
 * string literal. ScanJson runs a fresh Scanner whose cursor _pos moves through Document, Value
 * and the reader for the kind of value found. The readers share a contract: each starts with _pos
 * on the first character of its item, leaves it just past the item on success, and returns false
 * once Fail has recorded the reason. A failure is passed straight up, so the error reported is the
 * first one met.
 */
#include "firebase/database/JsonScan.h"

#include "engine/text/Utf8.h"

#include <cstdint>

namespace firebase::database::detail {
namespace {

// One scanner serves one text, which must stay alive while it runs because _s is only a view. _pos
// never passes the end of _s; the subtractions and substr calls below rely on that not to wrap
// around or throw.
class Scanner {
public:
    Scanner(std::string_view text, std::string* error) : _s(text), _error(error) {}

    // Only whitespace may follow the value, so "1 2" fails at byte 2.
    bool Document(JsonSpan& value, std::vector<JsonMember>* members) {
        SkipSpace();
        if (!Value(value, members, 0)) return false;
        SkipSpace();
        if (_pos != _s.size()) return Fail("unexpected text after the value");
        return true;
    }

private:
    // Returns false so that a caller can report and leave in one statement. The byte given is
    // where the cursor stands, which for an unknown escape is just past its letter.
    bool Fail(const char* what) {
        if (_error) *_error = std::string(what) + " at byte " + std::to_string(_pos);
        return false;
    }

    void SkipSpace() {
        while (_pos < _s.size()) {
            char c = _s[_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++_pos;
        }
    }

    // The first character alone decides the kind, before the value has been checked, so out means
    // nothing after a failure. The members list reaches only the outermost container, because
    // Object and Array pass null on to the values inside them.
    bool Value(JsonSpan& out, std::vector<JsonMember>* members, int depth) {
        if (_pos >= _s.size()) return Fail("unexpected end of text");
        out.Offset = _pos;
        bool ok;
        switch (_s[_pos]) {
        case '{':
            out.Kind = JsonKind::Object;
            ok = Object(members, depth + 1);
            break;
        case '[':
            out.Kind = JsonKind::Array;
            ok = Array(members, depth + 1);
            break;
        case '"':
            out.Kind = JsonKind::String;
            ok = String(nullptr);
            break;
        case 't':
            out.Kind = JsonKind::Boolean;
            ok = Literal("true");
            break;
        case 'f':
            out.Kind = JsonKind::Boolean;
            ok = Literal("false");
            break;
        case 'n':
            out.Kind = JsonKind::Null;
            ok = Literal("null");
            break;
        // Whatever starts no other kind lands here, so a stray ']' is reported by Number as
        // "invalid value".
        default:
            out.Kind = JsonKind::Number;
            ok = Number();
        }
        // The span covers the value as written, quotes and brackets included: the string "ab" has
        // length 4.
        out.Length = _pos - out.Offset;
        return ok;
    }

    // substr stops at the end of the text, so a cut-off "tru" compares unequal instead of being
    // read past its end. What follows the word is left to the caller: in "truex" it is the 'x'
    // that gets refused.
    bool Literal(std::string_view word) {
        if (_s.substr(_pos, word.size()) != word) return Fail("invalid literal");
        _pos += word.size();
        return true;
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // Checks the form and never computes the number, so a huge one cannot overflow here. It stops
    // at the first character that cannot continue the number.
    bool Number() {
        if (_pos < _s.size() && _s[_pos] == '-') ++_pos;
        if (_pos >= _s.size() || !IsDigit(_s[_pos])) return Fail("invalid value");
        // A leading zero stands alone: in "012" the number ends after the 0 and the caller then
        // refuses the '1'.
        if (_s[_pos] == '0') ++_pos;
        else
            while (_pos < _s.size() && IsDigit(_s[_pos])) ++_pos;
        if (_pos < _s.size() && _s[_pos] == '.') {
            ++_pos;
            if (_pos >= _s.size() || !IsDigit(_s[_pos])) return Fail("invalid number");
            while (_pos < _s.size() && IsDigit(_s[_pos])) ++_pos;
        }
        if (_pos < _s.size() && (_s[_pos] == 'e' || _s[_pos] == 'E')) {
            ++_pos;
            if (_pos < _s.size() && (_s[_pos] == '+' || _s[_pos] == '-')) ++_pos;
            if (_pos >= _s.size() || !IsDigit(_s[_pos])) return Fail("invalid number");
            while (_pos < _s.size() && IsDigit(_s[_pos])) ++_pos;
        }
        return true;
    }

    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // _pos moves only after all four digits have proved good. The digits 00e9 give 0xE9.
    bool Hex4(std::uint32_t& out) {
        if (_s.size() - _pos < 4) return Fail("invalid \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            int v = HexValue(_s[_pos + static_cast<std::size_t>(i)]);
            if (v < 0) return Fail("invalid \\u escape");
            out = out * 16 + static_cast<std::uint32_t>(v);
        }
        _pos += 4;
        return true;
    }

    // One UTF-8 sequence starting at _pos (its first byte is >= 0x80).
    bool Utf8Sequence() {
        auto byte = [this](std::size_t i) { return static_cast<unsigned char>(_s[_pos + i]); };
        unsigned char lead = byte(0);
        std::size_t length;
        std::uint32_t cp;
        // Leads 0xC0 and 0xC1 could only spell ASCII in two bytes, and leads above 0xF4 go past
        // U+10FFFF, so they are refused together with continuation bytes that have no lead.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07u;
        } else {
            return Fail("invalid UTF-8");
        }
        // Must come before the loop, which reads length bytes without looking at the end of the
        // text.
        if (_s.size() - _pos < length) return Fail("invalid UTF-8");
        for (std::size_t i = 1; i < length; ++i) {
            if ((byte(i) & 0xC0) != 0x80) return Fail("invalid UTF-8");
            cp = (cp << 6) | (byte(i) & 0x3Fu);
        }
        // Refuses forms longer than needed and surrogates: E0 80 80 decodes to 0, and ED A0 80 to
        // 0xD800. Two-byte forms need no test, since the lowest lead, 0xC2, already starts at
        // 0x80.
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return Fail("invalid UTF-8");
        _pos += length;
        return true;
    }

    // A string literal; decoded into out when given.
    bool String(std::string* out) {
        ++_pos; // the opening quote
        for (;;) {
            // Plain ASCII is copied a run at a time. A run ends at a quote, a backslash, a control
            // character or a byte from 0x80 up, each handled below.
            std::size_t run = _pos;
            while (_pos < _s.size()) {
                // Where char is signed, a byte such as 0xC3 would be negative and be taken for a
                // control character without this conversion.
                unsigned char c = static_cast<unsigned char>(_s[_pos]);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++_pos;
            }
            if (out) out->append(_s.data() + run, _pos - run);
            if (_pos >= _s.size()) return Fail("unterminated string");
            unsigned char c = static_cast<unsigned char>(_s[_pos]);
            if (c == '"') {
                ++_pos;
                return true;
            }
            if (c < 0x20) return Fail("control character in a string");
            if (c >= 0x80) {
                std::size_t start = _pos;
                if (!Utf8Sequence()) return false;
                if (out) out->append(_s.data() + start, _pos - start);
                continue;
            }
            // An escape.
            ++_pos;
            if (_pos >= _s.size()) return Fail("unterminated string");
            char e = _s[_pos++];
            char plain = 0;
            switch (e) {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case '/': plain = '/'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': {
                std::uint32_t cp;
                if (!Hex4(cp)) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low;
                    if (_s.substr(_pos, 2) != "\\u") return Fail("unpaired surrogate");
                    _pos += 2;
                    if (!Hex4(low)) return false;
                    if (low < 0xDC00 || low > 0xDFFF) return Fail("unpaired surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return Fail("unpaired surrogate");
                }
                if (out) engine::utf8::Append(*out, static_cast<char32_t>(cp));
                continue;
            }
            default:
                return Fail("invalid escape");
            }
            if (out) *out += plain;
        }
    }

    bool Object(std::vector<JsonMember>* members, int depth) {
        // The outermost container has depth 1, so 512 nested containers pass and the 513th fails.
        // This also bounds the recursion.
        if (depth > kMaxDepth) return Fail("nesting too deep");
        ++_pos;
        SkipSpace();
        if (_pos < _s.size() && _s[_pos] == '}') {
            ++_pos;
            return true;
        }
        std::string key;
        for (;;) {
            SkipSpace();
            if (_pos >= _s.size() || _s[_pos] != '"') return Fail("expected a member name");
            // String appends to its argument, so the previous name has to go first.
            key.clear();
            // Without members the name is not decoded, but it is checked just as strictly.
            if (!String(members ? &key : nullptr)) return false;
            SkipSpace();
            if (_pos >= _s.size() || _s[_pos] != ':') return Fail("expected ':'");
            ++_pos;
            SkipSpace();
            JsonSpan value;
            if (!Value(value, nullptr, depth)) return false;
            // A repeated name gives an entry each time, in text order; choosing between them is up
            // to the caller.
            if (members) members->push_back({key, value});
            SkipSpace();
            if (_pos >= _s.size()) return Fail("unexpected end of text");
            // After a comma the loop insists on another name, so {"a":1,} fails at the closing
            // brace.
            if (_s[_pos] == ',') {
                ++_pos;
                continue;
            }
            if (_s[_pos] == '}') {
                ++_pos;
                return true;
            }
            return Fail("expected ',' or '}'");
        }
    }

    bool Array(std::vector<JsonMember>* members, int depth) {
        if (depth > kMaxDepth) return Fail("nesting too deep");
        ++_pos;
        SkipSpace();
        if (_pos < _s.size() && _s[_pos] == ']') {
            ++_pos;
            return true;
        }
        std::size_t index = 0;
        for (;;) {
            SkipSpace();
            JsonSpan value;
            if (!Value(value, nullptr, depth)) return false;
            // Null elements are listed and counted too, so a key is the element's true position:
            // [7,null,8] gives "0", "1" and "2".
            if (members) members->push_back({std::to_string(index), value});
            ++index;
            SkipSpace();
            if (_pos >= _s.size()) return Fail("unexpected end of text");
            if (_s[_pos] == ',') {
                ++_pos;
                continue;
            }
            if (_s[_pos] == ']') {
                ++_pos;
                return true;
            }
            return Fail("expected ',' or ']'");
        }
    }

    std::string_view _s;
    std::string* _error;
    std::size_t _pos = 0;
};

} // namespace

// On failure members keeps what was read before the error, so use it only when true is returned.
// error is written only on failure; an old message in it survives a success.
bool ScanJson(std::string_view text, JsonSpan& value, std::vector<JsonMember>* members, std::string* error) {
    if (members) members->clear();
    Scanner scanner(text, error);
    return scanner.Document(value, members);
}

// Bytes from 0x80 up are copied unchecked, so the result is valid JSON only when text is valid
// UTF-8.
std::string QuoteJson(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

} // namespace firebase::database::detail
