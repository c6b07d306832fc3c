/*
 * Fills one slideshow page from a catalogue record and keeps that record, so that ShowShopDetail
 * can later hand the same one to ItemDetail.
 */
#include "app/Items/SlideshowItem.h"

#include "app/Items/ItemDetail.h"
#include "app/Records/ShopItemData.h"
#include "app/Utilities/Utility.h"
#include "engine/core/Object.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

void SlideshowItem::SetData(std::shared_ptr<ShopItemData> data) {
    _data = std::move(data);
    // A null record replaces the kept one but leaves the texts and picture as they were.
    if (!_data) return;
    // Without a picture the image is not touched and keeps the sprite it has.
    if (auto* icon = IconImage.Get(); icon && _data->ItemIcon) {
        icon->SetSprite(_data->ItemIcon);
        icon->SetNativeSize();
        if (auto* keeper = icon->GetObject()->GetComponent<engine::AspectRatioFitter>()) keeper->SetAspectRatio(_data->ImageRatio());
    }
    if (auto* price = ItemPriceText.Get()) price->SetText(Utility::ToCurrencyFormat(_data->ItemPrice));
    if (auto* name = ItemNameText.Get()) name->SetText(_data->ItemName);
}

void SlideshowItem::ShowShopDetail() { ItemDetail::Show(_data); }
