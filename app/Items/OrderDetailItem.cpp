/*
 * Fills one row of an order's detail from a cart line. SetData keeps the line, writes name, price
 * and picture from the item that Data() returns, then makes one OrderSizeQuantity row per size
 * entry. Total reads the kept line, so it is 0 until SetData has been given one.
 */
#include "app/Items/OrderDetailItem.h"

#include "app/Items/OrderSizeQuantity.h"
#include "app/Managers/GuiManager.h"
#include "app/Records/CartItemData.h"
#include "app/Records/ShopItemData.h"
#include "app/Utilities/Utility.h"
#include "engine/core/Object.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;
using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

float RatioOf(const engine::Sprite& sprite) {
    // The cast keeps the fraction: 100 by 200 gives 0.5, where whole numbers would give 0. No
    // sprite or a height of 0 gives 1, so nothing is divided by zero.
    return sprite && sprite->Height > 0 ? static_cast<float>(sprite->Width) / static_cast<float>(sprite->Height) : 1.0f;
}

} // namespace

int OrderDetailItem::Total() const { return _data ? _data->TotalPrice() : 0; }

void OrderDetailItem::SetData(std::shared_ptr<CartItemData> cartItemData) {
    _data = std::move(cartItemData);
    if (!_data) return;
    auto item = _data->Data();
    if (auto* name = ItemNameText.Get()) name->SetText(item ? item->ItemName : "Barang tidak ada");
    if (auto* price = ItemPriceText.Get()) price->SetText(Utility::ToCurrencyFormat(item ? item->ItemPrice : 0));
    if (auto* icon = ItemIconImage.Get()) {
        // Before the item's picture has arrived its tile shows the placeholder; so does this row.
        engine::Sprite sprite = item && item->ItemIcon ? engine::Sprite(item->ItemIcon) : MissingItemSprite;
        // The ratio must belong to the picture chosen above: the record's own, or the
        // placeholder's.
        float ratio = item && item->ItemIcon ? item->ImageRatio() : RatioOf(sprite);
        icon->SetSprite(sprite);
        icon->SetNativeSize();
        if (auto* keeper = icon->GetObject()->GetComponent<engine::AspectRatioFitter>()) keeper->SetAspectRatio(ratio);
    }
    auto* parent = OrderSizeQuantityParent.Get();
    const auto* sizeTemplate = GuiManager::Instance() ? GuiManager::Instance()->GetTemplate("OrderSizeQuantity") : nullptr;
    // Name, price and picture are already set here, so a missing template costs only the size
    // lines.
    if (!parent || !sizeTemplate) {
        engine::Debug::LogError("[OrderDetailItem] No template of the name OrderSizeQuantity is configured");
        return;
    }
    // Lines are appended and none are cleared first, so this expects a freshly made row.
    for (const auto& entry : _data->CartItemSizeList) {
        auto* root = engine::Instantiate(*sizeTemplate, *parent);
        if (auto* line = root ? root->GetComponent<OrderSizeQuantity>() : nullptr) line->SetData(entry);
    }
}
