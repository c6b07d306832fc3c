#pragma once
// JSON text read on demand, front to back, without a tree: each value is
// read (or checked and passed over) once, in the order of the text, straight
// into whatever the caller fills. Every call answers false when the text is
// not what this reader reads (malformed text, invalid UTF-8, integers beyond
// 64 bits, nesting deeper than kMaxDepth); the caller then gives up on the
// whole text. The parser stays inside OnDemand.cpp, so including this header
// costs nothing.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/json/Record.h"

namespace engine::json {

// The key of an object member as it stands in the text.
class OnDemandKey {
public:
    // Longer names are compared through Text(), so that comparing in place
    // never looks past the parser's padding.
    static constexpr std::size_t kMaxInPlace = 48;
    // Whether the key, unescaped, is name; for a name without quote or
    // backslash (a field name), compared in place: the key's text followed
    // by its closing quote. An escaped key is never equal here; Text() tells.
    bool Is(std::string_view name) const {
        if (name.size() > kMaxInPlace) return false;
        // Byte by byte: names are short, and most differ at once.
        for (std::size_t i = 0; i < name.size(); ++i)
            if (_raw[i] != name[i]) return false;
        return _raw[name.size()] == '"';
    }
    // The key unescaped; valid until the next read of this document.
    bool Text(std::string_view& text) const;

private:
    friend class OnDemandValue;
    const char* _raw = nullptr; // just past the opening quote
    void* _field = nullptr;     // the parser's member
};

class OnDemandValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    struct Number {
        enum class Type { Int, Unsigned, Double } Kind = Type::Int;
        std::int64_t Int = 0;
        std::uint64_t Unsigned = 0;
        double Double = 0;
        double AsDouble() const {
            return Kind == Type::Int ? static_cast<double>(Int) : Kind == Type::Unsigned ? static_cast<double>(Unsigned) : Double;
        }
        // The number as the tree's writer writes it ("152", "1.5").
        std::string Text() const;
    };

    // The kind of the value, without reading it.
    bool GetKind(Kind& kind);
    bool ReadBool(bool& value);
    bool ReadNumber(Number& value);
    // The text is valid until the next read of this document.
    bool ReadString(std::string_view& value);
    // A string, or an integer that fits 64 bits, read when the value is one:
    // the common cases in one call. OtherKind leaves the value unread.
    enum class Try { Read, OtherKind, Failed };
    Try TryString(std::string_view& value);
    Try TryInt(std::int64_t& value);
    bool ReadNull();
    // The value as a tree, for fields that keep JSON as it is.
    bool ReadTree(Json& value);
    // Checks the value and passes over it.
    bool Skip();
    // The number of elements of an array, before its elements are read.
    bool CountElements(std::size_t& count);
    // visit(context, key, value) for each member of an object, in the order
    // of the text; visit reads the value (or skips it) and answers false to
    // give up.
    using MemberVisit = bool (*)(void* context, const OnDemandKey& key, OnDemandValue& value);
    bool ForEachMember(MemberVisit visit, void* context);
    using ElementVisit = bool (*)(void* context, OnDemandValue& value);
    bool ForEachElement(ElementVisit visit, void* context);

private:
    friend class OnDemandDocument;
    // The parser's value handle, where the walk over its parent keeps it.
    void* _value = nullptr;
    struct Reader* _reader = nullptr;
};

// The parser of one thread, reused from text to text.
class OnDemandDocument {
public:
    static constexpr int kMaxDepth = 1000;
    // Bytes the parser may look at past a text's end (never using them).
    static constexpr std::size_t kLookAhead = 64;

    static OnDemandDocument& ForThisThread();

    // Starts reading text whose root must be an object. readableAfter: how
    // many bytes of the same buffer follow text; with kLookAhead or more the
    // text is read in place, otherwise from a copy. The root is valid until
    // the next Start on this thread.
    bool Start(std::string_view text, std::size_t readableAfter, OnDemandValue& root);
    // After the root has been read: true when nothing but whitespace follows it.
    bool AtEnd();

    OnDemandDocument(const OnDemandDocument&) = delete;
    OnDemandDocument& operator=(const OnDemandDocument&) = delete;
    ~OnDemandDocument();

private:
    OnDemandDocument();
    Reader* _reader;
};

} // namespace engine::json
