// A data directory whose database file was lost, or damaged, is refused at
// start with a message that names the file, instead of serving an empty
// shop to the accounts that still exist.

#include <fstream>
#include <functional>

#include "backend/accounts/AccountStore.h"
#include "backend/admin/ShopData.h"
#include "backend/common/SqliteFile.h"
#include "server_test_support.h"

namespace backend::coretest {
namespace {

const std::string kRules = std::string(DUNMAREL_SOURCE_DIR) + "/config/database.rules.json";

// What starting the backend on dataDir throws; "" when it starts.
std::string StartFailure(const std::filesystem::path& dataDir) {
    try {
        RunningBackend backend(dataDir, kRules);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

void RemoveDatabase(const std::filesystem::path& dataDir) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(dataDir / ("database.sqlite" + std::string(suffix)));
}

TEST(LostDatabaseTest, AMissingOrEmptyDatabaseBesideExistingAccountsIsRefused) {
    TempDir dir;
    const auto data = dir.Path() / "data";
    {
        RunningBackend backend(data, kRules);
        HttpClient client(backend.Port());
        SignUp(client, "ana@example.com");
    }
    const std::string file = (data / "database.sqlite").string();
    struct Case {
        const char* what;
        bool keepEmptyFile;
    };
    for (const Case& c : {Case{"missing", false}, Case{"empty", true}}) {
        RemoveDatabase(data);
        if (c.keepEmptyFile) std::ofstream(data / "database.sqlite").close();
        std::string failure = StartFailure(data);
        EXPECT_NE(failure.find("the database file " + file + " is " + c.what), std::string::npos) << failure;
        EXPECT_NE(failure.find("accounts.sqlite"), std::string::npos) << failure;
        // Refusing made nothing: the next start is refused the same way.
        EXPECT_EQ(std::filesystem::exists(data / "database.sqlite"), c.keepEmptyFile) << c.what;
        // The shop's verbs, which open the data directly, refuse it too.
        try {
            admin::OpenShopData(data);
            ADD_FAILURE() << "the verbs opened a data directory without its database (" << c.what << ")";
        } catch (const admin::ShopDataError& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
    }
}

TEST(LostDatabaseTest, NewDataDirectoriesAndEmptyStoresStart) {
    TempDir dir;
    EXPECT_EQ(StartFailure(dir.Path() / "new"), "");
    // A verb that lists the users leaves an accounts file without accounts.
    const auto listed = dir.Path() / "listed";
    std::filesystem::create_directories(listed);
    EXPECT_TRUE(accounts::ListUsers(listed).empty());
    EXPECT_EQ(StartFailure(listed), "");
}

TEST(LostDatabaseTest, ADamagedDatabaseIsNamedNotTheRulesFile) {
    const std::function<void(const std::filesystem::path&)> damages[] = {
        [](const std::filesystem::path& file) {
            sql::SqliteFile raw(file);
            raw.Execute("INSERT OR REPLACE INTO snapshot(id, seq, tree) VALUES(1, 0, '{\"half\":')");
        },
        [](const std::filesystem::path& file) {
            RemoveDatabase(file.parent_path());
            std::ofstream(file) << std::string(8192, 'x'); // no database at all
        },
        [](const std::filesystem::path& file) {
            std::filesystem::remove(file.string() + "-writes"); // the writes since the snapshot
        },
    };
    for (const auto& damage : damages) {
        TempDir dir;
        const auto data = dir.Path() / "data";
        {
            RunningBackend backend(data, kRules);
            HttpClient client(backend.Port());
            SignUp(client, "budi@example.com");
            auto [uid, token] = SignUp(client, "citra@example.com");
            ASSERT_EQ(client.Put("/ProfileData/" + uid + ".json?auth=" + token, R"({"Name": "Citra"})").status, 200);
        }
        damage(data / "database.sqlite");
        std::string failure = StartFailure(data);
        EXPECT_NE(failure.find((data / "database.sqlite").string()), std::string::npos) << failure;
        EXPECT_EQ(failure.find("rules"), std::string::npos) << failure;
    }
}

} // namespace
} // namespace backend::coretest
