/*
 * Passes a catalogue record to the detail panel; null opens nothing.
 */
#include "app/Items/ItemDetail.h"

#include "app/Panels/ShopItemDetailPanel.h"

void ItemDetail::Show(const std::shared_ptr<ShopItemData>& data) {
    if (data) ShopItemDetailPanel::Open(data);
}
