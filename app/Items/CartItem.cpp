/*
 * Shows one cart line in a row and passes its two buttons on: editing opens the detail panel on
 * the line, deleting asks the cart store to remove it. SetItem must supply the line first; without
 * one both buttons do nothing.
 */
#include "app/Items/CartItem.h"

#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/ShopItemDetailPanel.h"
#include "app/Records/CartItemData.h"
#include "app/Records/ShopItemData.h"
#include "app/Utilities/Utility.h"
#include "engine/core/Object.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

// A null line is remembered but leaves the widgets as they were. A line without an article shows
// an empty name, no picture and the ratio 1.
void CartItem::SetItem(std::shared_ptr<CartItemData> data) {
    _data = std::move(data);
    if (!_data) return;
    auto article = _data->Data();
    if (auto* name = CartItemNameText.Get()) name->SetText(article ? article->ItemName : std::string());
    if (auto* price = CartItemTotalPriceText.Get()) price->SetText(Utility::ToCurrencyFormat(_data->TotalPrice()));
    if (auto* picture = CartItemRawImage.Get()) {
        picture->SetTexture(article ? article->ItemIcon : nullptr);
        // Comes after SetTexture, because the native size is that of the texture just set.
        picture->SetNativeSize();
        if (auto* fitter = picture->GetObject()->GetComponent<engine::AspectRatioFitter>())
            fitter->SetAspectRatio(article ? article->ImageRatio() : 1.0f);
    }
}

void CartItem::EditItem() {
    if (!_data) return;
    ShopItemDetailPanel::OpenForEdit(_data);
}

void CartItem::DeleteItem() {
    if (!_data) return;
    FirebaseDatabaseManager::CartItemDatabase().RemoveCart(_data, nullptr);
}
