/*
 * Hands only the record's id to a screen looked up by name in the action table, so this code does
 * not depend on that screen's class.
 */
#include "app/Items/ItemDetail.h"

#include "app/Layout/ActionTable.h"
#include "app/Records/ShopItemData.h"
#include "engine/log/Debug.h"

void ItemDetail::Show(const std::shared_ptr<ShopItemData>& data) {
    if (!data) return;
    constexpr std::string_view action = "ShopItemDetailPanel.Show";
    if (!ActionTable::Contains(action)) {
        engine::Debug::Log("[ItemDetail] There is no item detail screen to show " + data->ItemId);
        return;
    }
    ActionTable::Invoke(action, data->ItemId);
}
