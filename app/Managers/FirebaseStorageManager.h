#pragma once
// The app's client of the file store: uploads a local file into the signed-in
// customer's folder ("<user id>/<file name>"), and gives a stored file's
// metadata (MD5 hash, path) and download address. Its set-up creates the
// local folder of the picture cache (Const::StoragePath).

#include <cstddef>
#include <functional>
#include <string>

#include "app/Bases/Singleton.h"
#include "engine/tasks/Task.h"
#include "firebase/storage/StorageClient.h"

class FirebaseStorageManager : public Singleton<FirebaseStorageManager> {
public:
    static constexpr std::string_view FullTypeName = "FirebaseStorageManager";
    using Metadata = firebase::storage::StorageMetadata;
    using OnUploadCompleted = std::function<void(const engine::Task<Metadata>&)>;

    void Initialize() override;

    // Only pictures are uploaded, up to this size; the store's rules hold the same limit.
    static constexpr std::size_t kMaxUploadBytes = 10u << 20;
    static constexpr const char* kNotAPicture = "The file is not a JPEG or PNG picture";
    static constexpr const char* kTooLarge = "The picture is larger than 10 MB";

    // Starts the upload routine and returns at once. The bytes go unchanged
    // under the given name, with the content type of what they are (a JPEG
    // stored as "profile_picture.png" is sent as image/jpeg). The callback
    // hears every outcome: the stored object's metadata, or a faulted task
    // whose message says why, for the customer (no account signed in, a
    // local file that cannot be read, one that does not decode as a JPEG or
    // PNG picture or is larger than kMaxUploadBytes, all refused before
    // anything is sent; or the store's refusal). The error goes to the log too.
    void UploadFile(const std::string& fileName, const std::string& path, OnUploadCompleted onUploadCompleted);
    engine::Routine UploadToFirebaseStorage(std::string fileName, std::string path, OnUploadCompleted onUploadCompleted);

    engine::Task<Metadata> GetMetaData(const std::string& path);
    // onGetUrl gets the download address exactly as the store gave it; a
    // failed request is logged and calls nothing.
    void GetUrl(const std::string& path, std::function<void(const std::string&)> onGetUrl);
    // The same, and onFailed with the reason (for the customer) when no address came.
    void GetUrl(const std::string& path, std::function<void(const std::string&)> onGetUrl,
                std::function<void(const std::string&)> onFailed);
};
