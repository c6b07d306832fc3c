#pragma once
// Helpers for tests of the database's file: what loading it says.

#include <filesystem>
#include <string>

#include "backend/database/Journal.h"

namespace backend::database::journaltest {

// What loading the file throws; "" when it loads.
inline std::string LoadFailure(const std::filesystem::path& file) {
    try {
        Journal(file, SyncMode::Full).Load();
        return "";
    } catch (const JournalError& e) {
        return e.what();
    }
}

} // namespace backend::database::journaltest
