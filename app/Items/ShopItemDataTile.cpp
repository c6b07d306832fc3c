// The tile side of a catalogue record: making its shop tile, filling it and
// showing its picture on it. These members of ShopItemData live with the
// tiles, so the record itself knows the tile only by name.

#include "app/Bases/Database.h"
#include "app/Items/ShopItem.h"
#include "app/Records/ShopItemData.h"
#include "app/Utilities/Utility.h"
#include "engine/assets/Texture.h"
#include "engine/core/Object.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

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
    tile->SearchText = search_text::SearchableText{ItemName, ItemDescription};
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

void ShopItemData::OnPictureRetrieved(std::shared_ptr<engine::Texture> texture) {
    ItemIcon = std::move(texture);
    auto* tile = ShopItem.Get();
    auto* icon = tile ? tile->IconImage.Get() : nullptr;
    if (!icon || !ItemIcon) return;
    icon->SetSprite(ItemIcon);
    icon->SetNativeSize();
    if (auto* keeper = icon->GetObject()->GetComponent<engine::AspectRatioFitter>()) keeper->SetAspectRatio(ImageRatio());
}
