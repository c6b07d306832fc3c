#include "app/Records/ShopItemData.h"

#include "app/Bases/Database.h"
#include "app/Items/ShopItem.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/FirebaseStorageManager.h"
#include "app/Managers/GuiManager.h"
#include "app/Stores/ShopItemPictureCache.h"
#include "app/Utilities/Utility.h"
#include "engine/assets/Texture.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;
using Dunmarel::Assets::Scripts::Utilities::Utility;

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

// The fetch of one record's picture. It keeps the record alive until it has
// ended, so a record that a pushed change replaced still reports.
engine::Routine FetchPictureRoutine(std::shared_ptr<ShopItemData> record, std::function<void()> onPictureFetched) {
    const std::string path = "ShopItemData/" + record->ItemId + "/icon.jpg";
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
                record->OnPictureRetrieved(std::move(picture));
                if (onPictureFetched) onPictureFetched();
                co_return;
            }
            // A damaged cache file is replaced by a fresh download.
            engine::Debug::LogWarning("[ShopItemData] The cached picture of " + record->ItemId + " cannot be decoded; downloading it again");
        }
    }

    auto* gui = GuiManager::Instance();
    if (!gui) {
        engine::Debug::LogError("[ShopItemData] There is no GuiManager to download the picture of " + record->ItemId);
        if (onPictureFetched) onPictureFetched();
        co_return;
    }
    auto download = std::make_shared<Download>();
    gui->GetPictureFromUrl(PictureAddress(record->ItemIconUrl, *gui), [download](std::shared_ptr<engine::Texture> picture, const std::vector<std::uint8_t>& bytes) {
        download->picture = std::move(picture);
        download->bytes = bytes;
        download->done = true;
    });
    auto received = engine::Until([download] { return download->done; });
    co_await received;
    if (download->picture) {
        if (!md5.empty()) ShopItemPictureCache::Write(md5, download->bytes);
        record->OnPictureRetrieved(download->picture);
    }
    if (onPictureFetched) onPictureFetched();
}

} // namespace

float ShopItemData::ImageRatio() const { return ItemIcon ? ItemIcon->AspectRatio() : 1.0f; }

void ShopItemData::Show(bool value) {
    if (auto* tile = ShopItem.Get(); tile && tile->GetObject()->ActiveSelf() != value) tile->GetObject()->SetActive(value);
}

void ShopItemData::CreateShopItem(const engine::NamedTemplate& shopItemTemplate, engine::Object& shopItemParent,
                                  std::function<void()> onShopItemCreated) {
    auto* root = engine::Instantiate(shopItemTemplate, shopItemParent);
    auto* tile = root ? root->GetComponent<::ShopItem>() : nullptr;
    if (!tile) {
        engine::Debug::LogError("[ShopItemData] The template " + shopItemTemplate.Name + " does not make a shop tile");
        if (root) engine::Destroy(root);
        return;
    }
    // The tile is named after the id, so a script can reach it; an id that is
    // no single key (it would read as a path) keeps the template's name.
    if (IsValidRecordKey(ItemId)) root->SetName(ItemId);
    TakeTile(tile);
    if (ItemIconUrl.empty()) return;
    FetchPicture(std::move(onShopItemCreated));
}

void ShopItemData::TakeTile(::ShopItem* tile) {
    ShopItem = tile;
    if (!tile) return;
    if (auto* price = tile->PriceText.Get()) price->SetText(Utility::ToCurrencyFormat(ItemPrice));
    if (auto* title = tile->TitleText.Get()) title->SetText(ItemName);
    tile->ShopDataId = ItemId;
    std::weak_ptr<ShopItemData> self = weak_from_this();
    if (auto* button = tile->TileButton()) {
        button->OnClick.RemoveAllListeners();
        if (!OnShopItemInteracted.Empty())
            button->OnClick.AddListener([self] {
                if (auto record = self.lock()) record->OnShopItemInteract();
            });
    }
    if (auto* wishlist = tile->WishlistButton.Get()) {
        wishlist->OnClick.RemoveAllListeners();
        if (!OnWishlistButtonInteracted.Empty())
            wishlist->OnClick.AddListener([self] {
                if (auto record = self.lock()) record->OnWishlistButtonInteract();
            });
    }
}

void ShopItemData::FetchPicture(std::function<void()> onPictureFetched) {
    auto self = weak_from_this().lock();
    auto* gui = GuiManager::Instance();
    if (!self || !gui) {
        engine::Debug::LogError("[ShopItemData] The picture of " + ItemId + " cannot be fetched: " +
                                (self ? "there is no GuiManager" : "the record is not shared"));
        if (onPictureFetched) onPictureFetched();
        return;
    }
    gui->StartRoutine(FetchPictureRoutine(std::move(self), std::move(onPictureFetched)));
}

void ShopItemData::OnShopItemInteract() { OnShopItemInteracted.Invoke(ShopItem, weak_from_this().lock()); }

void ShopItemData::OnWishlistButtonInteract() { OnWishlistButtonInteracted.Invoke(ShopItem, weak_from_this().lock()); }

void ShopItemData::OnPictureRetrieved(std::shared_ptr<engine::Texture> texture) {
    ItemIcon = std::move(texture);
    auto* tile = ShopItem.Get();
    auto* icon = tile ? tile->IconImage.Get() : nullptr;
    if (!icon || !ItemIcon) return;
    icon->SetSprite(ItemIcon);
    icon->SetNativeSize();
    if (auto* keeper = icon->GetObject()->GetComponent<engine::AspectRatioFitter>()) keeper->SetAspectRatio(ImageRatio());
}
