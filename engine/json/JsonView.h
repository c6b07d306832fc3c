#pragma once
// A read-only view of one value of a parsed JSON text, without a tree of its
// own: the parser's tape is read in place. JsonDocument parses a text and
// holds the tape; its views are valid while it lives and until its next
// Parse. The parser itself stays inside JsonView.cpp, so including this
// header costs nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/json/Record.h"

namespace engine::json {

class JsonView {
public:
    enum class Kind { Null, Bool, Int, Unsigned, Double, String, Array, Object };

    Kind GetKind() const;
    bool IsNumber() const {
        const Kind k = GetKind();
        return k == Kind::Int || k == Kind::Unsigned || k == Kind::Double;
    }
    bool Bool() const;
    std::int64_t Int() const;
    std::uint64_t Unsigned() const;
    // Any number as a double.
    double Number() const;
    std::string_view String() const;
    // A number written as the tree's writer writes it ("152", "1.5").
    std::string NumberText() const;
    // The member of an object with that name; the last one when the text
    // repeats the name (as the tree keeps it). False when there is none.
    bool Find(std::string_view name, JsonView& member) const;
    // Calls visit(context, key, value) for each member of an object in the
    // order of the text, or (key "") for each element of an array.
    void ForEach(void (*visit)(void* context, std::string_view key, const JsonView& value), void* context) const;
    // The value as a tree, for fields that keep JSON as it is.
    Json ToTree() const;

private:
    friend class JsonDocument;
    // Room for the parser's element handle (a document pointer and a tape index).
    alignas(8) unsigned char _element[16] = {};
};

class JsonDocument {
public:
    JsonDocument();
    ~JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // Parses text (copied into the parser's padded buffer). False, with the
    // parser's reason in error when given, for text that is not one JSON
    // value this parser reads (malformed, invalid UTF-8, integers beyond 64
    // bits, nesting deeper than 1024).
    bool Parse(std::string_view text, JsonView& root, std::string* error = nullptr);

private:
    struct Parser;
    std::unique_ptr<Parser> _parser;
};

} // namespace engine::json
