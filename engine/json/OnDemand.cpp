#include "engine/json/OnDemand.h"

#include <simdjson.h>

#include <string>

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
    ~Nesting() { --_reader.depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    bool TooDeep() const { return _reader.depth > OnDemandDocument::kMaxDepth; }

private:
    Reader& _reader;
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

OnDemandValue::Try OnDemandValue::TryInt(std::int64_t& value) {
    // Anything but an integer that fits (a fraction, an exponent, a larger
    // number, another kind) is left unread for ReadNumber and GetKind.
    if (VALUE.get_int64().get(value)) return Try::OtherKind;
    return Try::Read;
}

OnDemandValue::Try OnDemandValue::TryString(std::string_view& value) {
    // A value of another kind is left unread; the caller reads it as what it is.
    switch (VALUE.get_string().get(value)) {
    case simdjson::SUCCESS: return Try::Read;
    case simdjson::INCORRECT_TYPE: return Try::OtherKind;
    default: return Try::Failed;
    }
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

bool OnDemandValue::CountElements(std::size_t& count) { return !VALUE.count_elements().get(count); }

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

bool OnDemandValue::ForEachElement(ElementVisit visit, void* context) {
    Nesting nesting(*_reader);
    if (nesting.TooDeep()) return false;
    od::array array;
    if (VALUE.get_array().get(array)) return false;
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
