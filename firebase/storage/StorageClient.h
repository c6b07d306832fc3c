#pragma once
// The file store over its REST API: upload bytes to an object path, an
// object's metadata, its bytes and its download address. The signed-in
// account's ID token goes with every request (Authorization: Firebase <token>).
// Object paths are the full names ("uid/profile_picture.png"); they are
// percent-encoded whole in the address. Failures carry the codes of FirebaseError.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tasks/Task.h"
#include "firebase/FirebaseConfig.h"

namespace engine {
class Scene;
}

namespace firebase::auth {
class AuthClient;
}

namespace firebase::storage {

struct StorageMetadata {
    std::string Name;           // the full path of the object
    std::string Bucket;
    std::string ContentType;
    std::int64_t Size = 0;
    std::string Md5Hash;        // base64 of the MD5 digest
    std::string DownloadTokens; // comma-separated
    std::string TimeCreated;
    std::string Updated;

    const std::string& Path() const { return Name; }
    std::string FirstDownloadToken() const;
};

class StorageClient {
public:
    // auth may be null (no token is sent); it must outlive the client.
    StorageClient(FirebaseConfig config, engine::Scene& scene, auth::AuthClient* auth);
    ~StorageClient();
    StorageClient(const StorageClient&) = delete;
    StorageClient& operator=(const StorageClient&) = delete;

    engine::Task<StorageMetadata> Upload(std::string_view path, std::vector<std::uint8_t> bytes,
                                         std::string contentType = "application/octet-stream");
    engine::Task<StorageMetadata> GetMetadata(std::string_view path);
    engine::Task<std::vector<std::uint8_t>> Download(std::string_view path);
    // The address that downloads the object without an account (it carries
    // the object's first download token).
    engine::Task<std::string> GetDownloadUrl(std::string_view path);

    // The object's address (without alt=media).
    std::string ObjectUrl(std::string_view path) const;
    std::string DownloadUrlFor(const StorageMetadata& metadata) const;

    const FirebaseConfig& Config() const;

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
};

// Reads a metadata document; nothing when it is not one (no "name").
std::optional<StorageMetadata> ParseStorageMetadata(std::string_view json);

} // namespace firebase::storage
