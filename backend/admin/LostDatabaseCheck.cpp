#include "backend/admin/LostDatabaseCheck.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <system_error>

#include "backend/accounts/AccountStore.h"
#include "backend/common/SqliteFile.h"
#include "backend/database/Journal.h"
#include "backend/functions/IdCounter.h"
#include "backend/storage/ObjectStore.h"

namespace backend::admin {
namespace {

// Whether the store's file is there and its query finds a row. A file that
// cannot be read counts as holding data: it was a store, not nothing.
bool HoldsData(const std::filesystem::path& file, const char* query) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return false;
    try {
        sql::SqliteFile store(file);
        return store.Prepare(query).Step();
    } catch (const std::exception&) {
        return true;
    }
}

} // namespace

void RefuseLostDatabase(const std::filesystem::path& dataDir) {
    const std::filesystem::path database = dataDir / database::kDatabaseFileName;
    std::error_code ec;
    const bool present = std::filesystem::exists(database, ec);
    if (present && std::filesystem::file_size(database, ec) > 0) return;
    if (ec && present) return; // unreadable: opening it names the fault

    // Stores whose files merely exist prove nothing: a verb that lists the
    // users makes an empty accounts file.
    const std::pair<const char*, const char*> stores[] = {
        {accounts::AccountStore::kFileName, "SELECT 1 FROM users LIMIT 1"},
        {storage::ObjectStore::kFileName, "SELECT 1 FROM objects LIMIT 1"},
        {functions::IdCounter::kFileName, "SELECT 1 FROM counter WHERE last > 0"},
    };
    std::string others;
    for (const auto& [store, query] : stores) {
        if (HoldsData(dataDir / store, query)) others += std::string(others.empty() ? "" : ", ") + store;
    }
    if (others.empty()) return; // a new data directory
    throw std::runtime_error("the database file " + database.string() + " is " + (present ? "empty" : "missing") +
                             " while the data directory holds " + others +
                             ": refusing to start an empty shop over the existing data; put the database file back "
                             "(or move the data directory away to start a new shop)");
}

} // namespace backend::admin
