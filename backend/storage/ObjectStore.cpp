/*
 * Keeps uploaded objects as randomly named files in one folder and their metadata as rows of an
 * SQLite table keyed by object name. A row's blob column names the file, so the two are tied
 * together only through the database. Put writes a new file to disk first and lets the row point
 * at it afterwards, while Remove deletes the row first and the file second. Readers go through
 * Find to get a record and hand that record to ReadBytes. Names are bound and compared as given
 * here; checking them is left to the caller.
 */
#include "backend/storage/ObjectStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "backend/common/Encoding.h"
#include "backend/common/SqliteFile.h"
#include "backend/storage/Md5.h"

namespace backend::storage {
namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS objects(
    name TEXT PRIMARY KEY,
    blob TEXT NOT NULL,
    size INTEGER NOT NULL,
    content_type TEXT NOT NULL,
    md5 TEXT NOT NULL,
    download_tokens TEXT NOT NULL,
    generation INTEGER NOT NULL,
    metageneration INTEGER NOT NULL,
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL,
    custom_metadata TEXT NOT NULL);
)sql";
// Added later: a store made before holds no such column until it is opened.
constexpr const char* kHttpMetadataColumn = "http_metadata";

// ReadRecord reads these columns by position (0 to 11) and Put binds its twelve values in the same
// order, so a column added or moved here must be changed in both.
constexpr const char* kColumns =
    "name, blob, size, content_type, md5, download_tokens, generation, metageneration, created_ms, updated_ms, "
    "custom_metadata, http_metadata";

// With exceptions switched off the parser returns a discarded value for broken text. That value is
// not an object, so damaged JSON and JSON of another kind, such as "[1]", both read as {}.
nlohmann::json ObjectOrEmpty(const std::string& text) {
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

// Returns only after fsync has succeeded. A write may take fewer bytes than asked, so the loop
// goes on from where it stopped, and one interrupted by a signal is tried again.
void WriteDurably(const std::filesystem::path& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
        }
        written += static_cast<size_t>(n);
    }
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) throw std::runtime_error("cannot flush " + path.string());
}

// A rename changes the folder, not the file, so the folder itself needs a flush for the new name
// to survive a power loss.
void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

ObjectRecord ReadRecord(const sql::Statement& row) {
    ObjectRecord object;
    object.name = row.Text(0);
    object.blob = row.Text(1);
    object.size = row.Int(2);
    object.contentType = row.Text(3);
    object.md5Base64 = row.Text(4);
    object.downloadTokens = row.Text(5);
    object.generation = row.Int(6);
    object.metageneration = row.Int(7);
    object.createdAtMs = row.Int(8);
    object.updatedAtMs = row.Int(9);
    object.customMetadata = ObjectOrEmpty(row.Text(10));
    object.httpMetadata = ObjectOrEmpty(row.Text(11));
    return object;
}

} // namespace

ObjectStore::ObjectStore(const std::filesystem::path& dataDir) : _folder(dataDir / kFolderName) {
    std::filesystem::create_directories(_folder);
    std::filesystem::permissions(_folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    _file = std::make_unique<sql::SqliteFile>(dataDir / kFileName);
    _file->Execute(kSchema);
    bool hasHttpMetadata = false;
    // Column 1 of a table_info row is the column's name. CREATE TABLE IF NOT EXISTS leaves an
    // existing table as it is, so the missing column has to be looked for and added here.
    auto columns = _file->Prepare("PRAGMA table_info(objects)");
    while (columns.Step()) hasHttpMetadata = hasHttpMetadata || columns.Text(1) == kHttpMetadataColumn;
    if (!hasHttpMetadata) _file->Execute("ALTER TABLE objects ADD COLUMN http_metadata TEXT NOT NULL DEFAULT '{}'");
}

ObjectStore::~ObjectStore() = default;

ObjectRecord ObjectStore::Put(const std::string& name, const std::string& bytes, const std::string& contentType,
                              const nlohmann::json& customMetadata, std::int64_t nowMs,
                              const nlohmann::json& httpMetadata) {
    // Looked up before anything is written: the replaced object's tokens are carried over, and its
    // file name is needed for the clean-up at the end.
    auto previous = Find(name);

    ObjectRecord object;
    object.name = name;
    // 16 random bytes give a 32-digit name. A replacement gets a file of its own, so the old bytes
    // stay whole until the row has changed.
    object.blob = encoding::ToHex(encoding::RandomBytes(16));
    object.size = static_cast<std::int64_t>(bytes.size());
    object.contentType = contentType;
    object.md5Base64 = encoding::Base64(Md5(bytes));
    object.downloadTokens = previous ? previous->downloadTokens : encoding::RandomUuid();
    // Milliseconds become microseconds: 1583482847219 gives generation 1583482847219000.
    object.generation = nowMs * 1000;
    object.metageneration = 1;
    object.createdAtMs = nowMs;
    object.updatedAtMs = nowMs;
    object.customMetadata = customMetadata.is_object() ? customMetadata : nlohmann::json::object();
    object.httpMetadata = httpMetadata.is_object() ? httpMetadata : nlohmann::json::object();

    std::filesystem::path staging = _folder / (object.blob + ".part");
    std::filesystem::path final = _folder / object.blob;
    try {
        // The order matters: the bytes are flushed under the staging name, renamed, the folder
        // flushed, and only then is the row written. A row written earlier could outlive a crash
        // that lost its file.
        WriteDurably(staging, bytes);
        std::filesystem::rename(staging, final);
        SyncFolder(_folder);
        auto upsert = _file->Prepare(
            std::string("INSERT OR REPLACE INTO objects(") + kColumns + ") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        upsert.Bind(1, object.name)
            .Bind(2, object.blob)
            .Bind(3, object.size)
            .Bind(4, object.contentType)
            .Bind(5, object.md5Base64)
            .Bind(6, object.downloadTokens)
            .Bind(7, object.generation)
            .Bind(8, object.metageneration)
            .Bind(9, object.createdAtMs)
            .Bind(10, object.updatedAtMs)
            .Bind(11, object.customMetadata.dump())
            .Bind(12, object.httpMetadata.dump())
            .Run();
    } catch (...) {
        // The failure may come before or after the rename, so both names are tried. The error_code
        // overload keeps a failed removal from replacing the exception being rethrown.
        std::error_code ignored;
        std::filesystem::remove(staging, ignored);
        std::filesystem::remove(final, ignored);
        throw;
    }
    // Only now does no row refer to the old file. If its removal fails, the upload still stands.
    if (previous) {
        std::error_code ignored;
        std::filesystem::remove(_folder / previous->blob, ignored);
    }
    return object;
}

std::optional<ObjectRecord> ObjectStore::Find(const std::string& name) {
    auto query = _file->Prepare(std::string("SELECT ") + kColumns + " FROM objects WHERE name = ?");
    query.Bind(1, name);
    if (!query.Step()) return std::nullopt;
    return ReadRecord(query);
}

std::optional<std::string> ObjectStore::ReadBytes(const ObjectRecord& object) {
    std::ifstream in(_folder / object.blob, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file whose length differs from the recorded size counts as unreadable, so a shortened file
    // is not returned as the object.
    if (static_cast<std::int64_t>(bytes.size()) != object.size) return std::nullopt;
    return bytes;
}

bool ObjectStore::Remove(const std::string& name) {
    auto previous = Find(name);
    if (!previous) return false;
    auto remove = _file->Prepare("DELETE FROM objects WHERE name = ?");
    // The row goes first: a crash between the two steps leaves a file without a row rather than a
    // row without a file.
    remove.Bind(1, name).Run();
    std::error_code ignored;
    std::filesystem::remove(_folder / previous->blob, ignored);
    return true;
}

// Touches the row only. The bytes, digest, generation and download tokens stay as they were, while
// metageneration rises by one.
std::optional<ObjectRecord> ObjectStore::UpdateMetadata(const std::string& name, const std::string& contentType,
                                                        const nlohmann::json& httpMetadata,
                                                        const nlohmann::json& customMetadata, std::int64_t nowMs) {
    auto object = Find(name);
    if (!object) return std::nullopt;
    object->contentType = contentType;
    object->httpMetadata = httpMetadata.is_object() ? httpMetadata : nlohmann::json::object();
    object->customMetadata = customMetadata.is_object() ? customMetadata : nlohmann::json::object();
    object->metageneration += 1;
    object->updatedAtMs = nowMs;
    auto update = _file->Prepare(
        "UPDATE objects SET content_type = ?, http_metadata = ?, custom_metadata = ?, metageneration = ?, "
        "updated_ms = ? WHERE name = ?");
    update.Bind(1, object->contentType)
        .Bind(2, object->httpMetadata.dump())
        .Bind(3, object->customMetadata.dump())
        .Bind(4, object->metageneration)
        .Bind(5, object->updatedAtMs)
        .Bind(6, name)
        .Run();
    return object;
}

std::vector<std::string> ObjectStore::Names(const std::string& prefix, const std::string& after, std::size_t limit) {
    // Bytes compared, not LIKE: the prefix is the customer's text, where '%' and '_' are plain characters.
    auto query = _file->Prepare(
        "SELECT name FROM objects WHERE name > ? AND substr(CAST(name AS BLOB), 1, ?) = CAST(? AS BLOB) ORDER BY name LIMIT ?");
    // The prefix length is counted in bytes, which is why the query casts to BLOB: "é/" is 3 bytes
    // but 2 characters. The bound on `after` is exclusive, so passing the last name received
    // continues behind it.
    query.Bind(1, after)
        .Bind(2, static_cast<std::int64_t>(prefix.size()))
        .Bind(3, prefix)
        .Bind(4, static_cast<std::int64_t>(limit));
    std::vector<std::string> names;
    while (query.Step()) names.push_back(query.Text(0));
    return names;
}

} // namespace backend::storage
