#pragma once
// The app's client of the file store: uploads a local file into the signed-in
// customer's folder ("<user id>/<file name>"), and gives a stored file's
// metadata (MD5 hash, path) and download address. Its set-up creates the
// local folder of the picture cache (Const::StoragePath).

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

    // Starts the upload routine and returns at once. The callback hears
    // every outcome: the stored object's metadata, or a faulted task (no
    // account signed in, a local file that cannot be read, a refused upload),
    // whose error text is also written to the log.
    void UploadFile(const std::string& fileName, const std::string& path, OnUploadCompleted onUploadCompleted);
    engine::Routine UploadToFirebaseStorage(std::string fileName, std::string path, OnUploadCompleted onUploadCompleted);

    engine::Task<Metadata> GetMetaData(const std::string& path);
    // onGetUrl gets the download address exactly as the store gave it; a
    // failed request is logged and calls nothing.
    void GetUrl(const std::string& path, std::function<void(const std::string&)> onGetUrl);
};
