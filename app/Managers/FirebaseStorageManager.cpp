/*
 * Moves files between the device and the file store for the signed-in account. An upload runs as a
 * routine that turns a local obstacle into an already faulted task, so a missing account, an
 * unreadable file and a refused upload all share one path of waiting, logging and callback.
 * GetMetaData hands the store's task straight to the caller, while GetUrl unpacks its task in a
 * continuation.
 */
#include "app/Managers/FirebaseStorageManager.h"

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Utilities/Const.h"
#include "app/Utilities/Utility.h"
#include "firebase/FirebaseError.h"
#include "platform/files/Files.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

void FirebaseStorageManager::Initialize() {
    // Called for its effect: the client is made during loading instead of at the first upload.
    FirebaseServices::Storage();
    const std::string folder = Const::StoragePath();
    if (!platform::Files::Exists(folder)) {
        auto made = platform::Files::CreateDirectories(folder);
        // A folder that cannot be made is logged, and the service still reports ready.
        if (!made.Ok()) engine::Debug::LogError("[FirebaseStorageManager] " + made.Message);
    }
    Singleton::Initialize();
}

void FirebaseStorageManager::UploadFile(const std::string& fileName, const std::string& path, OnUploadCompleted onUploadCompleted) {
    StartRoutine(UploadToFirebaseStorage(fileName, path, std::move(onUploadCompleted)));
}

// The parameters are taken by value because the routine outlives the call that started it;
// references could dangle after the first wait.
engine::Routine FirebaseStorageManager::UploadToFirebaseStorage(std::string fileName, std::string path, OnUploadCompleted onUploadCompleted) {
    auto* auth = FirebaseAuthenticationManager::Instance();
    engine::Task<Metadata> upload;
    if (!auth || !auth->User || auth->User->UserId.empty()) {
        upload = engine::Task<Metadata>::FromFailure(firebase::MakeFailure(firebase::ErrorCode::NoSignedInUser, "No account is signed in"));
    } else if (auto file = platform::Files::ReadFile(path); !file.Ok() || !file.Exists) {
        // One error code covers two cases, told apart by the message: a clean read that found no
        // file, or the reader's own error.
        upload = engine::Task<Metadata>::FromFailure(
            firebase::MakeFailure(firebase::ErrorCode::Failure, file.Ok() ? "There is no file " + path : file.Status.Message));
    } else {
        // User "u1" and file "a.jpg" are stored as "u1/a.jpg".
        upload = FirebaseServices::Storage().Upload(auth->User->UserId + "/" + fileName, std::move(file.Bytes));
    }
    // A task built from a failure meets this condition from the start, so it needs no branch of
    // its own.
    auto finished = engine::Until([upload] { return upload.IsCompleted(); });
    co_await finished;
    if (upload.IsFaulted()) DebugLog(Utility::GetErrorString(upload) + ": " + upload.Exception()->Message());
    if (onUploadCompleted) onUploadCompleted(upload);
}

engine::Task<FirebaseStorageManager::Metadata> FirebaseStorageManager::GetMetaData(const std::string& path) {
    return FirebaseServices::Storage().GetMetadata(path);
}

void FirebaseStorageManager::GetUrl(const std::string& path, std::function<void(const std::string&)> onGetUrl) {
    // The path and callback are captured by value since the answer can come after GetUrl has
    // returned.
    FirebaseServices::Storage().GetDownloadUrl(path).ContinueWith([path, onGetUrl = std::move(onGetUrl)](engine::Task<std::string> address) {
        if (!address.IsCompletedSuccessfully()) {
            // Cancellation is tested first, so that Exception is dereferenced only for a failure.
            engine::Debug::LogError("[FirebaseStorageManager] No download address for " + path + ": " +
                                    (address.IsCanceled() ? std::string("Cancelled") : address.Exception()->Message()));
            return;
        }
        if (onGetUrl) onGetUrl(address.Result());
    });
}
