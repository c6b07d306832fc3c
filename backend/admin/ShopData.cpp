/*
 * Gives the shop's verbs one way to read and write database nodes, whoever holds the data
 * directory. OpenShopData tries the directory's lock: holding it, it loads the journal into a tree
 * in memory and works on that; otherwise it reads the address and secret of the running server and
 * sends each operation there over HTTP. In both cases a path is parsed before anything is written
 * or sent, and a refused operation is thrown as ShopDataError.
 */
#include "backend/admin/ShopData.h"

#include <cctype>
#include <fstream>

#include "backend/admin/AdminSecret.h"
#include "backend/admin/DataDirLock.h"
#include "backend/admin/LoopbackCall.h"
#include "backend/admin/LostDatabaseCheck.h"
#include "backend/database/Journal.h"
#include "backend/database/Tree.h"
#include "backend/database/WriteOp.h"

namespace backend::admin {

using database::Json;

namespace {

database::DbPath ToPath(const std::string& text) {
    auto path = database::ParsePath(text);
    if (!path) throw ShopDataError("not a database path: " + text);
    return *path;
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Gathers the children into a single write operation, so that Commit journals them as one record.
// A bad key or value throws here, before any child has been written.
database::WriteOp MakeUpdate(const std::string& path, const nlohmann::json& children) {
    if (!children.is_object()) throw ShopDataError("an update needs an object of children");
    std::vector<std::pair<database::DbPath, Json>> entries;
    for (const auto& [key, value] : children.items()) {
        // Normalize works on this copy, which is then stored; the caller's children stay as they
        // were.
        Json v = value;
        if (database::Normalize(v, NowMs()) != database::NormalizeResult::Ok)
            throw ShopDataError("invalid key in the data for " + key);
        // The key is itself a path relative to the updated node, so "a/b" reaches a grandchild.
        entries.emplace_back(ToPath(key), std::move(v));
    }
    return database::WriteOp::Update(ToPath(path), std::move(entries));
}

// The data directory opened directly while no server runs on it.
class LocalShopData final : public ShopData {
public:
    LocalShopData(std::unique_ptr<DataDirLock> lock, const std::filesystem::path& dataDir)
        : _lock(std::move(lock)), _journal(dataDir / database::kDatabaseFileName, database::SyncMode::Full) {
        // The tree and the sequence number must both come from the journal before the first
        // Commit: with a last number of 41, the next record is written as 42.
        auto state = _journal.Load();
        _tree.Replace(std::move(state.root));
        _seq = state.lastSeq;
    }
    nlohmann::json Read(const std::string& path) override {
        // The round trip through the wire text hands the caller a value of its own, separate from
        // the tree.
        return nlohmann::json::parse(database::ToWire(_tree.Get(ToPath(path))));
    }
    void Set(const std::string& path, const nlohmann::json& value) override {
        Json v = value;
        if (database::Normalize(v, NowMs()) != database::NormalizeResult::Ok)
            throw ShopDataError("invalid key in the data for " + path);
        Commit(database::WriteOp::Set(ToPath(path), std::move(v)));
    }
    void Update(const std::string& path, const nlohmann::json& children) override {
        Commit(MakeUpdate(path, children));
    }

private:
    // The journal is written first and the tree changed only afterwards. When Append throws, _seq
    // and _tree keep their old values, so later reads do not show a write that was refused.
    void Commit(const database::WriteOp& op) {
        try {
            _journal.Append({{_seq + 1, database::ToRecord(op)}});
        } catch (const database::JournalError& e) {
            throw ShopDataError(e.what());
        }
        ++_seq;
        database::Apply(_tree, op);
    }

    // Declared first, so the lock is taken over before the journal is opened and is released only
    // after the journal has been destroyed.
    std::unique_ptr<DataDirLock> _lock;
    database::Journal _journal;
    database::Tree _tree;
    std::uint64_t _seq = 0;
};

// Keeps no copy of the data: each Read, Set and Update is a request of its own, so a Read sees
// what the server holds at that moment.
class RemoteShopData final : public ShopData {
public:
    RemoteShopData(std::string url, std::string secret) : _url(std::move(url)), _secret(std::move(secret)) {}
    nlohmann::json Read(const std::string& path) override {
        auto body = Call("GET", path, "");
        // Parsing without exceptions turns an empty or broken body into a discarded value. A JSON
        // null is valid and is returned as null.
        auto value = nlohmann::json::parse(body, nullptr, false);
        if (value.is_discarded()) throw ShopDataError("the server sent unreadable data");
        return value;
    }
    void Set(const std::string& path, const nlohmann::json& value) override { Call("PUT", path, value.dump()); }
    void Update(const std::string& path, const nlohmann::json& children) override {
        Call("PATCH", path, children.dump());
    }
    std::string ServerUrl() const override { return _url; }

private:
    std::string Call(const std::string& method, const std::string& path, const std::string& body) {
        std::string target = "/.admin/db";
        // Bytes outside the listed set are percent-encoded one at a time, high half first: a space
        // (0x20) becomes "%20". The slash stays as it is, since it separates the path's parts.
        for (char c : database::JoinPath(ToPath(path))) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-' || c == '_' || c == '~') {
                target += c;
            } else {
                static const char* hex = "0123456789ABCDEF";
                target += '%';
                target += hex[static_cast<unsigned char>(c) >> 4];
                target += hex[static_cast<unsigned char>(c) & 15];
            }
        }
        auto reply = LoopbackCall(_url, method, target,
                                  {{"Authorization", "Bearer " + _secret}, {"Content-Type", "application/json"}}, body);
        // Set and Update ignore the returned body, so this check is what reports their failure.
        if (reply.status != 200)
            throw ShopDataError("the server refused: " + std::to_string(reply.status) + " " + reply.body);
        return reply.body;
    }

    std::string _url;
    std::string _secret;
};

} // namespace

std::unique_ptr<ShopData> ConnectShopData(const std::string& url, const std::string& secret) {
    return std::make_unique<RemoteShopData>(url, secret);
}

std::unique_ptr<ShopData> OpenShopData(const std::filesystem::path& dataDir) {
    if (!std::filesystem::is_directory(dataDir)) throw ShopDataError("no data directory " + dataDir.string());
    auto lock = std::make_unique<DataDirLock>(dataDir);
    if (lock->Held()) {
        try {
            RefuseLostDatabase(dataDir); // a verb would otherwise make a new, empty database file
            return std::make_unique<LocalShopData>(std::move(lock), dataDir);
        } catch (const database::JournalError& e) {
            // The journal's own message is extended by the database file's path, so the user can
            // tell which file is meant.
            throw ShopDataError(std::string(e.what()) + " (" + (dataDir / database::kDatabaseFileName).string() + ")");
        } catch (const std::runtime_error& e) {
            throw ShopDataError(e.what());
        }
    }
    // Reached when the lock is held elsewhere. A missing or half-written file parses as discarded,
    // and a value that is no object fails contains, so both end in the "try again" error.
    std::ifstream in(dataDir / kServerFileName);
    auto server = nlohmann::json::parse(in, nullptr, false);
    if (server.is_discarded() || !server.contains("url") || !server["url"].is_string())
        throw ShopDataError("a backend holds " + dataDir.string() + " but has not published its address yet; try again");
    std::string secret = ReadSecret(dataDir);
    if (secret.empty()) throw ShopDataError("cannot read the admin secret of " + dataDir.string());
    return ConnectShopData(server["url"].get<std::string>(), secret);
}

} // namespace backend::admin
