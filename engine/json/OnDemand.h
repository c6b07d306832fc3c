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
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/json/Record.h"

namespace engine::json {

// The key of an object member as it stands in the text.
class OnDemandKey {
public:
    // Field names up to this long are compared with a record's keys in
    // place (the key's text followed by its closing quote), longer ones
    // through Text(), so that comparing in place never looks past the
    // parser's padding. An escaped key is never equal in place.
    static constexpr std::size_t kMaxInPlace = 48;
    // The key unescaped; valid until the next read of this document.
    bool Text(std::string_view& text) const;

private:
    friend class OnDemandValue;
    const char* _raw = nullptr; // just past the opening quote
    void* _field = nullptr;     // the parser's member
};

// The plain kinds of field, read by OnDemand.cpp straight into the field
// (an enumeration as its underlying integer); None: read by the caller.
enum class PlainType : std::uint8_t { None, Bool, String, Int8, Int16, Int32, Int64, UInt8, UInt16, UInt32, UInt64, Float, Double };

template <class T>
constexpr PlainType PlainTypeOf() {
    if constexpr (std::is_enum_v<T>) {
        return PlainTypeOf<std::underlying_type_t<T>>();
    } else if constexpr (std::is_same_v<T, bool>) {
        return PlainType::Bool;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return PlainType::String;
    } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
                         std::is_same_v<T, char32_t>) {
        return PlainType::None;
    } else if constexpr (std::is_integral_v<T>) {
        constexpr std::size_t size = sizeof(T);
        if constexpr (std::is_signed_v<T>)
            return size == 1 ? PlainType::Int8 : size == 2 ? PlainType::Int16 : size == 4 ? PlainType::Int32 : size == 8 ? PlainType::Int64 : PlainType::None;
        else
            return size == 1 ? PlainType::UInt8 : size == 2 ? PlainType::UInt16 : size == 4 ? PlainType::UInt32 : size == 8 ? PlainType::UInt64 : PlainType::None;
    } else if constexpr (std::is_same_v<T, float>) {
        return PlainType::Float;
    } else if constexpr (std::is_same_v<T, double>) {
        return PlainType::Double;
    } else {
        return PlainType::None;
    }
}

// One field of a record type: its name, its plain kind and where it lies
// in the record.
struct FieldSlot {
    std::string_view Name;
    PlainType Type = PlainType::None;
    std::ptrdiff_t Offset = 0;
    // The name followed by a quote, as the key of a member stands in the
    // text: its first eight bytes (Head, of which HeadMask counts) and its
    // last eight, so that keys are compared a word at a time.
    std::uint64_t Head = 0, HeadMask = 0, Tail = 0;

    static FieldSlot For(std::string_view name, PlainType type, std::ptrdiff_t offset);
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

    // Reads the value into field, a field of that plain type, as FromJson
    // reads the tree: a value of the wrong kind (or out of the field's
    // range) keeps the field as it was; a number as text reads as a number,
    // a number into a text field as the tree's writer writes it.
    bool ReadPlain(PlainType type, void* field);
    // Reads an object's members into the record at record (a value that is
    // no object is passed over, the record keeps what it holds): each member whose
    // key is the name of one of count slots goes to that field, plain fields
    // straight, others through other(context, index, repeated, value)
    // (repeated: the key came before); members that name no field are checked
    // and passed over. Keys are compared with the names in place; the slot
    // after the one found last is tried first.
    using FieldVisit = bool (*)(void* context, int index, bool repeated, OnDemandValue& value);
    static constexpr std::size_t kMaxFields = 128;
    bool ReadRecord(const FieldSlot* slots, std::size_t count, void* record, FieldVisit other, void* context);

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
    // visit(context, key, value) for each member of an object, in the order
    // of the text; visit reads the value (or skips it) and answers false to
    // give up.
    using MemberVisit = bool (*)(void* context, const OnDemandKey& key, OnDemandValue& value);
    bool ForEachMember(MemberVisit visit, void* context);
    using ElementVisit = bool (*)(void* context, OnDemandValue& value);
    // With passedOver, a value that is no array is passed over instead (and
    // *passedOver set).
    bool ForEachElement(ElementVisit visit, void* context, bool* passedOver = nullptr);

private:
    friend class OnDemandDocument;
    friend struct OnDemandAccess;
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
