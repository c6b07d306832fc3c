#pragma once
// The value form of the database tree and its wire form.
//
// Stored form: objects only (arrays become objects keyed "0", "1", ...), no
// null members, no empty objects: a node that holds nothing does not exist.
// Wire form: an object whose keys are all integers with maxKey < 2 * count is
// written as an array (missing indexes as null), as the hosted service does.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/common/JsonNesting.h"

namespace backend::database {

using Json = nlohmann::json;

enum class NormalizeResult { Ok, InvalidKey };

// Brings a value parsed from a request into the stored form in place; server
// values ({".sv": "timestamp"}) become nowMs, {".value": v, ".priority": p}
// becomes v. A value that holds nothing becomes null.
NormalizeResult Normalize(Json& value, std::int64_t nowMs);

using backend::NestingDepth; // of a text

// The nesting of a parsed value (recursive: call it on values whose text
// passed NestingDepth).
std::size_t NestingDepth(const Json& value);

// Appends the wire form of a stored value; indent > 0 pretty-prints.
void AppendWire(const Json& value, std::string& out, int indent = 0);
std::string ToWire(const Json& value, int indent = 0);

// {"a": true, ...} for an object, the value itself otherwise.
Json Shallow(const Json& value);

} // namespace backend::database
