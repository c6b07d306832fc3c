#pragma once
// The file store's objects: their bytes in files the store names itself
// (files/<random hex> in the data directory, never the client's path) and
// their metadata in files.sqlite. A Put is on disk and committed when it
// returns; a crash in between leaves at most an unreferenced file behind.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace backend::sql {
class SqliteFile;
}

namespace backend::storage {

struct ObjectRecord {
    std::string name;            // full object path: "ShopItemData/Item001/icon.jpg"
    std::string blob;            // file name below files/
    std::int64_t size = 0;
    std::string contentType;
    std::string md5Base64;
    std::string downloadTokens;  // comma-separated
    std::int64_t generation = 0; // microseconds since 1970 at upload
    std::int64_t metageneration = 1;
    std::int64_t createdAtMs = 0;
    std::int64_t updatedAtMs = 0;
    nlohmann::json customMetadata = nlohmann::json::object();
    // Headers a download carries that the owner may set: "cacheControl",
    // "contentDisposition", "contentEncoding", "contentLanguage" (absent: the defaults).
    nlohmann::json httpMetadata = nlohmann::json::object();
};

class ObjectStore {
public:
    static constexpr const char* kFileName = "files.sqlite";
    static constexpr const char* kFolderName = "files";

    explicit ObjectStore(const std::filesystem::path& dataDir); // throws on an unusable data directory
    ~ObjectStore();

    // Stores bytes under name, replacing an object of that name and its
    // metadata (but not its download tokens, so addresses handed out stay valid).
    ObjectRecord Put(const std::string& name, const std::string& bytes, const std::string& contentType,
                     const nlohmann::json& customMetadata, std::int64_t nowMs,
                     const nlohmann::json& httpMetadata = nlohmann::json::object());
    std::optional<ObjectRecord> Find(const std::string& name);
    std::optional<std::string> ReadBytes(const ObjectRecord& object); // nothing when the file is gone
    bool Remove(const std::string& name);
    // Replaces what a metadata update may change; the next metageneration,
    // updated at nowMs. Nothing when there is no such object.
    std::optional<ObjectRecord> UpdateMetadata(const std::string& name, const std::string& contentType,
                                               const nlohmann::json& httpMetadata, const nlohmann::json& customMetadata,
                                               std::int64_t nowMs);
    // The names that start with prefix, in byte order, from the first one
    // after `after` (all when empty), at most limit of them.
    std::vector<std::string> Names(const std::string& prefix, const std::string& after, std::size_t limit);

private:
    std::filesystem::path _folder;
    std::unique_ptr<sql::SqliteFile> _file;
};

} // namespace backend::storage
