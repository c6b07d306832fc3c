#pragma once
// The ETag of a database value, for conditional REST requests: the Base64
// SHA-1 of its wire form, so equal values have equal tags wherever and
// whenever they are stored. A missing node has the tag of null.

#include <string>

#include "backend/database/JsonValue.h"

namespace backend::database {

std::string ETagOf(const Json* value);

} // namespace backend::database
