#pragma once
// The hash a socket client computes over the data it holds at a path and
// sends with a conditional write (a transaction): the write goes in only when
// the stored node hashes the same. Base64 of SHA-1 over a text that spells
// each leaf with its type ("number:<IEEE-754 bits in hex>", "string:...",
// "boolean:true") and each object's children in key order; a node that does
// not exist hashes as "".

#include <string>

#include "backend/database/JsonValue.h"

namespace backend::database {

// node: a stored-form value, or nullptr when there is none.
std::string NodeHash(const Json* node);

} // namespace backend::database
