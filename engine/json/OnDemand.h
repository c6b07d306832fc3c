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

class OnDemandValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    struct Number {
        enum class Type { Int, Unsigned, Double } Kind = Type::Int;
        std::int64_t Int = 0;
        std::uint64_t Unsigned = 0;
        double Double = 0;
        double AsDouble() const;
        // The number as the tree's writer writes it ("152", "1.5").
        std::string Text() const;
    };

    // The kind of the value, without reading it.
    bool GetKind(Kind& kind);
    bool ReadBool(bool& value);
    bool ReadNumber(Number& value);
    // The text is valid until the next read of this document.
    bool ReadString(std::string_view& value);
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
    using MemberVisit = bool (*)(void* context, std::string_view key, OnDemandValue& value);
    bool ForEachMember(MemberVisit visit, void* context);
    using ElementVisit = bool (*)(void* context, OnDemandValue& value);
    bool ForEachElement(ElementVisit visit, void* context);

private:
    friend class OnDemandDocument;
    // Room for the parser's value handle.
    alignas(8) unsigned char _value[32] = {};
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
