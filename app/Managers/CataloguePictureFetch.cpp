// The catalogue pictures of the run: the file store's metadata names the
// cached file, the GUI manager downloads what is not cached.

#include "app/Managers/FirebaseServices.h"
#include "app/Managers/FirebaseStorageManager.h"
#include "app/Managers/GuiManager.h"
#include "app/Records/ICataloguePictures.h"
#include "app/Stores/ShopItemPictureCache.h"
#include "engine/assets/Texture.h"
#include "engine/log/Debug.h"
#include "engine/routines/Routine.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

struct Download {
    bool done = false;
    std::shared_ptr<engine::Texture> picture;
    std::vector<std::uint8_t> bytes;
};

// The file store hands out addresses relative to its own host
// ("/v0/b/<bucket>/o/..."). The GuiManager resolves them when it has a base
// address configured; otherwise they go to the file store of this run.
std::string PictureAddress(const std::string& url, const GuiManager& gui) {
    if (url.rfind('/', 0) != 0 || !gui.PictureBaseUrl.empty() || !FirebaseServices::IsConfigured()) return url;
    std::string host = FirebaseServices::Config().StorageUrl;
    if (host.size() >= 3 && host.compare(host.size() - 3, 3, "/v0") == 0) host.resize(host.size() - 3);
    return host + url;
}

engine::Routine FetchPictureRoutine(std::string itemId, std::string iconUrl, ICataloguePictures::OnPictureFetched onPictureFetched) {
    const std::string path = "ShopItemData/" + itemId + "/icon.jpg";
    std::string md5;
    if (auto* storage = FirebaseStorageManager::Instance()) {
        auto metadata = storage->GetMetaData(path);
        auto answered = engine::Until([metadata] { return metadata.IsCompleted(); });
        co_await answered;
        if (metadata.IsCompletedSuccessfully()) {
            md5 = metadata.Result().Md5Hash;
            if (md5.empty()) engine::Debug::LogError("The file store gives no MD5 hash for the picture\n" + path);
        } else {
            engine::Debug::LogError((metadata.IsCanceled() ? std::string("Cancelled") : metadata.Exception()->Message()) + "\n" + path);
        }
    } else {
        engine::Debug::LogError("There is no file store to ask for the picture\n" + path);
    }

    if (!md5.empty()) {
        if (auto cached = ShopItemPictureCache::Read(md5)) {
            if (auto picture = engine::DecodePicture(*cached, "icon.jpg")) {
                onPictureFetched(std::move(picture));
                co_return;
            }
            // A damaged cache file is replaced by a fresh download.
            engine::Debug::LogWarning("[ShopItemData] The cached picture of " + itemId + " cannot be decoded; downloading it again");
        }
    }

    auto* gui = GuiManager::Instance();
    if (!gui) {
        engine::Debug::LogError("[ShopItemData] There is no GuiManager to download the picture of " + itemId);
        onPictureFetched(nullptr);
        co_return;
    }
    auto download = std::make_shared<Download>();
    gui->GetPictureFromUrl(PictureAddress(iconUrl, *gui), [download](std::shared_ptr<engine::Texture> picture, const std::vector<std::uint8_t>& bytes) {
        download->picture = std::move(picture);
        download->bytes = bytes;
        download->done = true;
    });
    auto received = engine::Until([download] { return download->done; });
    co_await received;
    if (download->picture && !md5.empty()) ShopItemPictureCache::Write(md5, download->bytes);
    onPictureFetched(download->picture);
}

class ManagerCataloguePictures final : public ICataloguePictures {
public:
    void FetchPicture(const std::string& itemId, const std::string& iconUrl, OnPictureFetched onPictureFetched) override {
        auto* gui = GuiManager::Instance();
        if (!gui) {
            engine::Debug::LogError("[ShopItemData] The picture of " + itemId + " cannot be fetched: there is no GuiManager");
            onPictureFetched(nullptr);
            return;
        }
        // The routine runs on the GUI manager, so it ends with the run.
        gui->StartRoutine(FetchPictureRoutine(itemId, iconUrl, std::move(onPictureFetched)));
    }
};

} // namespace

ICataloguePictures& ICataloguePictures::Default() {
    static ManagerCataloguePictures pictures;
    return pictures;
}
