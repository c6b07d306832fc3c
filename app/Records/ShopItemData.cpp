/*
 * Fetches an article's picture through the catalogue pictures of the run and passes the tile's
 * taps on to the listener lists. Both hand the record on as a shared pointer locked from its own
 * weak reference, so they count on a shared_ptr holding it.
 */
#include "app/Records/ShopItemData.h"

#include "app/Records/ICataloguePictures.h"
#include "engine/assets/Texture.h"
#include "engine/log/Debug.h"

float ShopItemData::ImageRatio() const { return ItemIcon ? ItemIcon->AspectRatio() : 1.0f; }

void ShopItemData::FetchPicture(std::function<void()> onPictureFetched) {
    auto self = weak_from_this().lock();
    if (!self) {
        engine::Debug::LogError("[ShopItemData] The picture of " + ItemId + " cannot be fetched: the record is not shared");
        if (onPictureFetched) onPictureFetched();
        return;
    }
    // The fetch keeps the record alive until it has ended, so a record that a
    // pushed change replaced still reports.
    RunService<ICataloguePictures>::Current().FetchPicture(
        ItemId, ItemIconUrl, [self, onPictureFetched = std::move(onPictureFetched)](std::shared_ptr<engine::Texture> picture) {
            // The picture goes in before the callback runs, so the callback finds it in place; a
            // null picture leaves ItemIcon as it was.
            if (picture) self->OnPictureRetrieved(std::move(picture));
            if (onPictureFetched) onPictureFetched();
        });
}

void ShopItemData::OnShopItemInteract() { OnShopItemInteracted.Invoke(ShopItem, weak_from_this().lock()); }

void ShopItemData::OnWishlistButtonInteract() { OnWishlistButtonInteracted.Invoke(ShopItem, weak_from_this().lock()); }
