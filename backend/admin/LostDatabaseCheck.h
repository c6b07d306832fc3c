#pragma once
// A new data directory gets its database file before any other store, so a
// database file that is missing or empty beside the accounts, the file store
// or the id sequence was lost. Starting then would serve an empty shop to
// accounts that still exist (and seed a demo shop over the loss); the
// backend refuses instead.

#include <filesystem>

namespace backend::admin {

// Throws std::runtime_error naming the database file and the stores found
// when the database file is missing or empty but another store exists.
void RefuseLostDatabase(const std::filesystem::path& dataDir);

} // namespace backend::admin
