/*
 * Reads parsed JSON through simdjson's DOM. Parse places the root's element handle in the caller's
 * JsonView, and Find and ForEach place those of members and elements in the same way. The
 * accessors then read the tape through that handle, so a view holds no value of its own. The typed
 * getters check nothing, so callers ask GetKind first.
 */
#include "engine/json/JsonView.h"
#include "engine/json/RecordView.h"

#include <simdjson.h>

#include <new>

namespace engine::json {

namespace {
using Element = simdjson::dom::element;
static_assert(sizeof(Element) <= 16 && alignof(Element) <= 8, "the element handle must fit a JsonView");
// Lets a view be copied as plain bytes and a new handle be placed over an old one without a
// destructor call.
static_assert(std::is_trivially_copyable_v<Element> && std::is_trivially_destructible_v<Element>);

// The handle was made by placement new inside a byte array, so the cast pointer needs launder to
// refer to it.
const Element& ElementOf(const unsigned char* storage) { return *std::launder(reinterpret_cast<const Element*>(storage)); }
} // namespace

struct JsonDocument::Parser {
    simdjson::dom::parser parser;
};

JsonDocument::JsonDocument() : _parser(std::make_unique<Parser>()) {}
// Defined here because unique_ptr needs the complete Parser to delete it.
JsonDocument::~JsonDocument() = default;

bool JsonDocument::Parse(std::string_view text, JsonView& root, std::string* error) {
    Element element;
    auto failure = _parser->parser.parse(text.data(), text.size(), true).get(element);
    if (failure) {
        if (error) *error = simdjson::error_message(failure);
        return false;
    }
    // Reached only on success; after a failed parse root keeps its former handle.
    new (root._element) Element(element);
    return true;
}

#define ELEMENT ElementOf(_element)

JsonView::Kind JsonView::GetKind() const {
    switch (ELEMENT.type()) {
    case simdjson::dom::element_type::ARRAY: return Kind::Array;
    case simdjson::dom::element_type::OBJECT: return Kind::Object;
    case simdjson::dom::element_type::INT64: return Kind::Int;
    case simdjson::dom::element_type::UINT64: return Kind::Unsigned;
    case simdjson::dom::element_type::DOUBLE: return Kind::Double;
    case simdjson::dom::element_type::STRING: return Kind::String;
    case simdjson::dom::element_type::BOOL: return Kind::Bool;
    case simdjson::dom::element_type::NULL_VALUE: return Kind::Null;
    }
    return Kind::Null;
}

bool JsonView::Bool() const { return ELEMENT.get_bool().value_unsafe(); }
// simdjson reports Int for whatever fits a signed 64-bit integer, so 9223372036854775808 is
// Unsigned and must not be read here.
std::int64_t JsonView::Int() const { return ELEMENT.get_int64().value_unsafe(); }
std::uint64_t JsonView::Unsigned() const { return ELEMENT.get_uint64().value_unsafe(); }

double JsonView::Number() const {
    switch (GetKind()) {
    case Kind::Int: return static_cast<double>(Int());
    case Kind::Unsigned: return static_cast<double>(Unsigned());
    case Kind::Double: return ELEMENT.get_double().value_unsafe();
    default: return 0;
    }
}

std::string_view JsonView::String() const { return ELEMENT.get_string().value_unsafe(); }

std::string JsonView::NumberText() const {
    switch (GetKind()) {
    case Kind::Int: return std::to_string(Int());
    case Kind::Unsigned: return std::to_string(Unsigned());
    case Kind::Double: return Json(ELEMENT.get_double().value_unsafe()).dump();
    default: return {};
    }
}

bool JsonView::Find(std::string_view name, JsonView& member) const {
    simdjson::dom::object object;
    if (ELEMENT.get_object().get(object)) return false;
    bool found = false;
    for (auto field : object) {
        if (field.key != name) continue;
        new (member._element) Element(field.value);
        // No early exit, so the last duplicate wins: {"a":1,"a":2} gives 2 for "a".
        found = true;
    }
    return found;
}

void JsonView::ForEach(void (*visit)(void*, std::string_view, const JsonView&), void* context) const {
    // One slot reused for every visit: a visitor that keeps a view must copy it. A scalar gets no
    // visits.
    JsonView item;
    if (simdjson::dom::object object; !ELEMENT.get_object().get(object)) {
        for (auto field : object) {
            new (item._element) Element(field.value);
            visit(context, field.key, item);
        }
    } else if (simdjson::dom::array array; !ELEMENT.get_array().get(array)) {
        for (Element value : array) {
            new (item._element) Element(value);
            visit(context, {}, item);
        }
    }
}

// Goes through compact text and a second parse, so the cost grows with the value's size.
Json JsonView::ToTree() const { return ParseText(simdjson::minify(ELEMENT)); }

#undef ELEMENT

} // namespace engine::json

namespace engine::json {
// Shared by all callers on a thread: finish reading its views before anything else there parses
// with it.
JsonDocument& ThreadJsonDocument() {
    thread_local JsonDocument document;
    return document;
}
} // namespace engine::json
