#include "app/Managers/FirebaseStorageManager.h"

#include <filesystem>
#include <system_error>

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Utilities/Const.h"
#include "app/Utilities/Utility.h"
#include "engine/assets/Texture.h"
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

namespace {

engine::Task<FirebaseStorageManager::Metadata> Refused(firebase::ErrorCode code, const std::string& message) {
    return engine::Task<FirebaseStorageManager::Metadata>::FromFailure(firebase::MakeFailure(code, message));
}

// The bytes to upload and their content type, or why they are refused.
struct LocalPicture {
    std::vector<std::uint8_t> Bytes;
    const char* ContentType = nullptr;
    std::string Refusal;
};

LocalPicture ReadLocalPicture(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // Measured first, so a huge file is never read into memory.
    if (!error && size > FirebaseStorageManager::kMaxUploadBytes) return {{}, nullptr, FirebaseStorageManager::kTooLarge};
    auto file = platform::Files::ReadFile(path);
    if (!file.Ok()) return {{}, nullptr, file.Status.Message};
    if (!file.Exists) return {{}, nullptr, "There is no file " + path};
    if (file.Bytes.size() > FirebaseStorageManager::kMaxUploadBytes) return {{}, nullptr, FirebaseStorageManager::kTooLarge};
    const auto format = engine::PictureFormatOf(file.Bytes);
    if (format == engine::PictureFormat::Unknown || !engine::DecodePicture(file.Bytes, std::filesystem::path(path).filename().string()))
        return {{}, nullptr, FirebaseStorageManager::kNotAPicture};
    return {std::move(file.Bytes), engine::ContentTypeOf(format), {}};
}

} // namespace

engine::Routine FirebaseStorageManager::UploadToFirebaseStorage(std::string fileName, std::string path, OnUploadCompleted onUploadCompleted) {
    auto* auth = FirebaseAuthenticationManager::Instance();
    engine::Task<Metadata> upload;
    if (!auth || !auth->User || auth->User->UserId.empty()) {
        upload = Refused(firebase::ErrorCode::NoSignedInUser, "No account is signed in");
    } else if (LocalPicture picture = ReadLocalPicture(path); !picture.Refusal.empty()) {
        upload = Refused(firebase::ErrorCode::Failure, picture.Refusal);
    } else {
        upload = FirebaseServices::Storage().Upload(auth->User->UserId + "/" + fileName, std::move(picture.Bytes), picture.ContentType);
    }
    auto finished = engine::Until([upload] { return upload.IsCompleted(); });
    co_await finished;
    if (upload.IsFaulted()) DebugLog(Utility::GetErrorString(upload) + ": " + upload.Exception()->Message());
    if (onUploadCompleted) onUploadCompleted(upload);
}

engine::Task<FirebaseStorageManager::Metadata> FirebaseStorageManager::GetMetaData(const std::string& path) {
    return FirebaseServices::Storage().GetMetadata(path);
}

void FirebaseStorageManager::GetUrl(const std::string& path, std::function<void(const std::string&)> onGetUrl) {
    GetUrl(path, std::move(onGetUrl), nullptr);
}

void FirebaseStorageManager::GetUrl(const std::string& path, std::function<void(const std::string&)> onGetUrl,
                                    std::function<void(const std::string&)> onFailed) {
    FirebaseServices::Storage().GetDownloadUrl(path).ContinueWith(
        [path, onGetUrl = std::move(onGetUrl), onFailed = std::move(onFailed)](engine::Task<std::string> address) {
            if (!address.IsCompletedSuccessfully()) {
                const std::string why = address.IsCanceled() ? std::string("Cancelled") : address.Exception()->Message();
                engine::Debug::LogError("[FirebaseStorageManager] No download address for " + path + ": " + why);
                if (onFailed) onFailed(why);
                return;
            }
            if (onGetUrl) onGetUrl(address.Result());
        });
}
