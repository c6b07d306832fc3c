#include "engine/json/OnDemand.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::json {

namespace od = simdjson::ondemand;

struct Reader {
    od::parser parser;
    od::document document;
    od::value root;
    std::string padded; // a text with too little readable room after it, copied
    int depth = 0;
};

namespace {
static_assert(OnDemandDocument::kLookAhead >= simdjson::SIMDJSON_PADDING);

od::value& ValueIn(void* handle) { return *static_cast<od::value*>(handle); }

// Counts one level of nesting for as long as it lives. Checked before the
// parser descends: past its own limit it stops the program.
class Nesting {
public:
    explicit Nesting(Reader& reader) : _reader(reader) { ++_reader.depth; }
    ~Nesting() { Leave(); }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    bool TooDeep() const { return _reader.depth > OnDemandDocument::kMaxDepth; }
    // Back to the level outside before the end of the scope.
    void Leave() {
        if (_inside) --_reader.depth;
        _inside = false;
    }

private:
    Reader& _reader;
    bool _inside = true;
};
static_assert(OnDemandDocument::kMaxDepth + 2 < simdjson::DEFAULT_MAX_DEPTH);
} // namespace

#define VALUE ValueIn(_value)

std::string OnDemandValue::Number::Text() const {
    switch (Kind) {
    case Type::Int: return std::to_string(Int);
    case Type::Unsigned: return std::to_string(Unsigned);
    case Type::Double: return Json(Double).dump();
    }
    return {};
}

bool OnDemandValue::GetKind(Kind& kind) {
    od::json_type type;
    if (VALUE.type().get(type)) return false;
    switch (type) {
    case od::json_type::array: kind = Kind::Array; return true;
    case od::json_type::object: kind = Kind::Object; return true;
    case od::json_type::number: kind = Kind::Number; return true;
    case od::json_type::string: kind = Kind::String; return true;
    case od::json_type::boolean: kind = Kind::Bool; return true;
    case od::json_type::null: kind = Kind::Null; return true;
    }
    return false;
}

bool OnDemandValue::ReadBool(bool& value) { return !VALUE.get_bool().get(value); }

bool OnDemandValue::ReadNumber(Number& value) {
    // By its type and then its value: the parser's get_number() leaves the
    // reader standing on the number.
    od::number_type type;
    if (VALUE.get_number_type().get(type)) return false;
    switch (type) {
    case od::number_type::signed_integer:
        value.Kind = Number::Type::Int;
        return !VALUE.get_int64().get(value.Int);
    case od::number_type::unsigned_integer:
        value.Kind = Number::Type::Unsigned;
        return !VALUE.get_uint64().get(value.Unsigned);
    case od::number_type::floating_point_number:
        value.Kind = Number::Type::Double;
        return !VALUE.get_double().get(value.Double);
    }
    return false;
}

bool OnDemandValue::ReadString(std::string_view& value) { return !VALUE.get_string().get(value); }

// What the reading of plain fields reaches inside a value.
struct OnDemandAccess {
    static od::value& Of(OnDemandValue& value) { return ValueIn(value._value); }
};

namespace {

// A string, or an integer that fits 64 bits, read when the value is one: the
// common cases at once. OtherKind leaves the value unread, for GetKind.
enum class Try { Read, OtherKind, Failed };

Try TryInt(OnDemandValue& in, std::int64_t& value) {
    // Anything but an integer that fits (a fraction, an exponent, a larger
    // number, another kind) is left unread.
    return OnDemandAccess::Of(in).get_int64().get(value) ? Try::OtherKind : Try::Read;
}

Try TryString(OnDemandValue& in, std::string_view& value) {
    switch (OnDemandAccess::Of(in).get_string().get(value)) {
    case simdjson::SUCCESS: return Try::Read;
    case simdjson::INCORRECT_TYPE: return Try::OtherKind;
    default: return Try::Failed;
    }
}

// A number field of type T from anything but an integer that fits 64 bits:
// another number, a number sent as text, another kind. Apart from the
// common case, so that its room on the stack is not taken for every field.
template <class T>
[[gnu::noinline]] bool ReadOtherNumberInto(OnDemandValue& in, void* field) {
    T value{};
    std::memcpy(&value, field, sizeof value);
    OnDemandValue::Kind kind;
    if (!in.GetKind(kind)) return false;
    if (kind == OnDemandValue::Kind::Number) {
        OnDemandValue::Number number;
        if (!in.ReadNumber(number)) return false;
        if constexpr (std::is_integral_v<T>)
            if (!InRange<T>(number.AsDouble())) return true;
        switch (number.Kind) {
        case OnDemandValue::Number::Type::Int: value = static_cast<T>(number.Int); break;
        case OnDemandValue::Number::Type::Unsigned: value = static_cast<T>(number.Unsigned); break;
        case OnDemandValue::Number::Type::Double: value = static_cast<T>(number.Double); break;
        }
        std::memcpy(field, &value, sizeof value);
        return true;
    }
    if (kind == OnDemandValue::Kind::String) {
        std::string_view text;
        if (!in.ReadString(text)) return false;
        if (ReadNumberText(std::string(text), value)) std::memcpy(field, &value, sizeof value);
        return true;
    }
    return in.Skip();
}

// A number field of type T, from a number or from a number sent as text;
// out of the field's range it keeps what it holds.
template <class T>
bool ReadNumberInto(OnDemandValue& in, void* field) {
    std::int64_t whole = 0;
    switch (TryInt(in, whole)) {
    case Try::Read: {
        if constexpr (std::is_integral_v<T>)
            if (!std::in_range<T>(whole)) return true;
        const T value = static_cast<T>(whole);
        std::memcpy(field, &value, sizeof value);
        return true;
    }
    case Try::Failed: return false;
    case Try::OtherKind: break;
    }
    return ReadOtherNumberInto<T>(in, field);
}

bool IsJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Whether text holds a backslash, sixteen bytes at a time; the last step
// looks at up to fifteen bytes past text, which the document's padding
// allows, and counts only those of text.
bool HasBackslash(std::string_view text) {
    const char* at = text.data();
    std::size_t left = text.size();
#if defined(__SSE2__)
    const __m128i slashes = _mm_set1_epi8('\\');
    for (;; at += 16, left -= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, slashes)));
        if (left <= 16) return (found & ((1u << left) - 1)) != 0;
        if (found != 0) return true;
    }
#else
    return std::memchr(at, '\\', left) != nullptr;
#endif
}

// A text field: a string or a number as the tree's writer writes it. A
// string without a backslash is its own text, taken straight from the
// document (the parser has checked its UTF-8 and control characters for the
// whole document); only an escaped one is unescaped by the parser first.
bool ReadTextInto(OnDemandValue& in, std::string& value) {
    od::value& raw = OnDemandAccess::Of(in);
    // The token runs to the next one: the closing quote, then any whitespace.
    const std::string_view token = raw.raw_json_token();
    if (!token.empty() && token.front() == '"') {
        std::size_t end = token.size();
        while (end > 1 && IsJsonSpace(token[end - 1])) --end;
        const std::string_view body = end >= 2 && token[end - 1] == '"' ? token.substr(1, end - 2) : std::string_view();
        if (body.data() != nullptr && !HasBackslash(body)) {
            simdjson::ondemand::raw_json_string consumed;
            if (raw.get_raw_json_string().get(consumed)) return false;
            value.assign(body);
            return true;
        }
    }
    std::string_view text;
    switch (TryString(in, text)) {
    case Try::Read: value.assign(text); return true;
    case Try::Failed: return false;
    case Try::OtherKind: break;
    }
    OnDemandValue::Kind kind;
    if (!in.GetKind(kind)) return false;
    if (kind == OnDemandValue::Kind::Number) {
        OnDemandValue::Number number;
        if (!in.ReadNumber(number)) return false;
        value = number.Text();
        return true;
    }
    return in.Skip();
}

} // namespace

bool OnDemandValue::ReadPlain(PlainType type, void* field) {
    switch (type) {
    case PlainType::Bool: {
        // In one call when it is a boolean; anything else, malformed or not,
        // is left for Skip to pass over or refuse.
        bool value = false;
        switch (VALUE.get_bool().get(value)) {
        case simdjson::SUCCESS: *static_cast<bool*>(field) = value; return true;
        case simdjson::INCORRECT_TYPE: return Skip();
        default: return false;
        }
    }
    case PlainType::String: return ReadTextInto(*this, *static_cast<std::string*>(field));
    case PlainType::Int8: return ReadNumberInto<std::int8_t>(*this, field);
    case PlainType::Int16: return ReadNumberInto<std::int16_t>(*this, field);
    case PlainType::Int32: return ReadNumberInto<std::int32_t>(*this, field);
    case PlainType::Int64: return ReadNumberInto<std::int64_t>(*this, field);
    case PlainType::UInt8: return ReadNumberInto<std::uint8_t>(*this, field);
    case PlainType::UInt16: return ReadNumberInto<std::uint16_t>(*this, field);
    case PlainType::UInt32: return ReadNumberInto<std::uint32_t>(*this, field);
    case PlainType::UInt64: return ReadNumberInto<std::uint64_t>(*this, field);
    case PlainType::Float: return ReadNumberInto<float>(*this, field);
    case PlainType::Double: return ReadNumberInto<double>(*this, field);
    case PlainType::None: break;
    }
    return false;
}

FieldSlot FieldSlot::For(std::string_view name, PlainType type, std::ptrdiff_t offset) {
    FieldSlot slot{name, type, offset};
    if (name.size() > OnDemandKey::kMaxInPlace) return slot; // compared unescaped
    char quoted[OnDemandKey::kMaxInPlace + 8] = {}, mask[8] = {};
    name.copy(quoted, name.size());
    quoted[name.size()] = '"';
    const std::size_t size = name.size() + 1;
    std::memset(mask, 0xff, std::min<std::size_t>(size, 8));
    std::memcpy(&slot.Head, quoted, 8);
    std::memcpy(&slot.HeadMask, mask, 8);
    if (size > 8) std::memcpy(&slot.Tail, quoted + size - 8, 8);
    return slot;
}

namespace {

// Whether the key at raw (just past its opening quote) is the slot's name:
// the key's text followed by its closing quote, compared in place. This
// reads up to OnDemandKey::kMaxInPlace + 1 bytes from raw; the key is
// followed by at least its member's value and the object's end, then the
// document's padding.
bool IsSlotKey(const char* raw, const FieldSlot& slot) {
    const std::size_t quoted = slot.Name.size() + 1;
    std::uint64_t word;
    std::memcpy(&word, raw, sizeof word);
    if (((word ^ slot.Head) & slot.HeadMask) != 0) return false;
    if (quoted <= 8) return true;
    std::memcpy(&word, raw + quoted - 8, sizeof word);
    if (word != slot.Tail) return false;
    return quoted <= 16 || std::memcmp(raw + 8, slot.Name.data() + 8, quoted - 16) == 0;
}

} // namespace

bool OnDemandValue::ReadRecord(const FieldSlot* slots, std::size_t count, void* record, FieldVisit other, void* context) {
    if (count > kMaxFields) return false;
    Nesting nesting(*_reader);
    if (nesting.TooDeep()) return false;
    od::object object;
    if (const simdjson::error_code error = VALUE.get_object().get(object)) {
        if (error != simdjson::INCORRECT_TYPE) return false;
        // No object: the record keeps what it holds, and the value is passed
        // over from the level of the field it stands for.
        nesting.Leave();
        return Skip();
    }
    std::uint64_t seen[kMaxFields / 64] = {};
    const int fields = static_cast<int>(count);
    int last = -1;
    OnDemandValue item;
    item._reader = _reader;
    OnDemandKey key;
    for (auto member : object) {
        if (member.error()) return false;
        od::field&& field = std::move(member).value_unsafe();
        key._raw = field.key().raw();
        key._field = &field;
        item._value = &field.value();
        int index = -1;
        for (int i = last + 1; i < fields && index < 0; ++i)
            if (slots[i].Name.size() <= OnDemandKey::kMaxInPlace && IsSlotKey(key._raw, slots[i])) index = i;
        for (int i = 0; i <= last && i < fields && index < 0; ++i)
            if (slots[i].Name.size() <= OnDemandKey::kMaxInPlace && IsSlotKey(key._raw, slots[i])) index = i;
        if (index < 0) {
            // An escaped key (or a very long name) compares unescaped.
            std::string_view text;
            if (!key.Text(text)) return false;
            for (int i = 0; i < fields && index < 0; ++i)
                if (slots[i].Name == text) index = i;
        }
        if (index < 0) {
            if (!item.Skip()) return false;
            continue;
        }
        last = index;
        std::uint64_t& word = seen[index / 64];
        const std::uint64_t bit = std::uint64_t{1} << (index % 64);
        const bool repeated = (word & bit) != 0;
        word |= bit;
        const FieldSlot& slot = slots[index];
        const bool read = slot.Type != PlainType::None ? item.ReadPlain(slot.Type, static_cast<char*>(record) + slot.Offset)
                                                       : other(context, index, repeated, item);
        if (!read) return false;
    }
    return true;
}

bool OnDemandValue::ReadNull() {
    bool null = false;
    return !VALUE.is_null().get(null) && null;
}

bool OnDemandValue::ReadTree(Json& value) {
    // The value's text runs from here to where the reader stands once it has
    // been checked and passed over.
    const char* start = nullptr;
    if (_reader->document.current_location().get(start) || !Skip()) return false;
    const char* end = nullptr;
    if (_reader->document.current_location().get(end) || end < start) return false;
    try {
        value = ParseText(std::string_view(start, static_cast<std::size_t>(end - start)));
    } catch (const JsonError&) {
        return false;
    }
    return true;
}

bool OnDemandValue::Skip() {
    Kind kind;
    if (!GetKind(kind)) return false;
    switch (kind) {
    case Kind::Null: return ReadNull();
    case Kind::Bool: {
        bool b;
        return ReadBool(b);
    }
    case Kind::Number: {
        Number n;
        return ReadNumber(n);
    }
    case Kind::String: {
        std::string_view s;
        return ReadString(s);
    }
    case Kind::Array: return ForEachElement([](void*, OnDemandValue& item) { return item.Skip(); }, nullptr);
    case Kind::Object:
        return ForEachMember(
            [](void*, const OnDemandKey& key, OnDemandValue& item) {
                std::string_view text; // checked like every key
                return key.Text(text) && item.Skip();
            },
            nullptr);
    }
    return false;
}

bool OnDemandValue::ForEachMember(MemberVisit visit, void* context) {
    Nesting nesting(*_reader);
    if (nesting.TooDeep()) return false;
    od::object object;
    if (VALUE.get_object().get(object)) return false;
    OnDemandValue item;
    item._reader = _reader;
    OnDemandKey key;
    for (auto member : object) {
        if (member.error()) return false;
        // The member in place: copying the parser's handles costs more than reading a field.
        od::field&& field = std::move(member).value_unsafe();
        key._raw = field.key().raw();
        key._field = &field;
        item._value = &field.value();
        if (!visit(context, key, item)) return false;
    }
    return true;
}

bool OnDemandKey::Text(std::string_view& text) const { return !static_cast<od::field*>(_field)->unescaped_key().get(text); }

bool OnDemandValue::ForEachElement(ElementVisit visit, void* context, bool* passedOver) {
    Nesting nesting(*_reader);
    if (nesting.TooDeep()) return false;
    od::array array;
    if (const simdjson::error_code error = VALUE.get_array().get(array)) {
        if (error != simdjson::INCORRECT_TYPE || passedOver == nullptr) return false;
        *passedOver = true;
        nesting.Leave();
        return Skip();
    }
    OnDemandValue item;
    item._reader = _reader;
    for (auto element : array) {
        if (element.error()) return false;
        od::value&& value = std::move(element).value_unsafe();
        item._value = &value;
        if (!visit(context, item)) return false;
    }
    return true;
}

#undef VALUE

OnDemandDocument::OnDemandDocument() : _reader(new Reader) {}
OnDemandDocument::~OnDemandDocument() { delete _reader; }

OnDemandDocument& OnDemandDocument::ForThisThread() {
    thread_local OnDemandDocument document;
    return document;
}

bool OnDemandDocument::Start(std::string_view text, std::size_t readableAfter, OnDemandValue& root) {
    Reader& reader = *_reader;
    reader.depth = 0;
    const char* data = text.data();
    std::size_t capacity = text.size() + readableAfter;
    if (readableAfter < simdjson::SIMDJSON_PADDING) {
        reader.padded.assign(text);
        reader.padded.append(simdjson::SIMDJSON_PADDING, ' ');
        data = reader.padded.data();
        capacity = reader.padded.size();
    }
    if (reader.parser.iterate(simdjson::padded_string_view(data, text.size(), capacity)).get(reader.document)) return false;
    od::json_type type;
    if (reader.document.type().get(type) || type != od::json_type::object) return false;
    if (reader.document.get_value().get(reader.root)) return false;
    root._value = &reader.root;
    root._reader = &reader;
    return true;
}

bool OnDemandDocument::AtEnd() {
    // Past the root the reader finds no token: nothing but whitespace follows.
    const char* next = nullptr;
    return _reader->document.current_location().get(next) == simdjson::OUT_OF_BOUNDS;
}

} // namespace engine::json
