/*
 * Shows one order in the list and carries out its buttons. SetData fills the row and keeps both
 * the id and the record; the button methods fetch the order through OrderData() and so act on the
 * order OrderDataId names. Deleting and copying test the order again rather than rely on the
 * buttons being locked.
 */
#include "app/Items/OrderItem.h"

#include "app/Bases/NativeMessage.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/GuiManager.h"
#include "app/Panels/OrderDetailPanel.h"
#include "app/Panels/OrderPanel.h"
#include "app/Records/OrderData.h"
#include "app/Utilities/Utility.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "platform/host/Browser.h"
#include "platform/host/Clipboard.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;
using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

template <class T>
T* Registered() {
    // Null when there is no GuiManager, so callers test the result before using it.
    auto* gui = GuiManager::Instance();
    return gui ? gui->template GetPanel<T>() : nullptr;
}

} // namespace

std::string OrderItem::StatusTitle(OrderStatusEnum status) {
    if (auto name = NameOfEnumValue(status)) return Utility::GetTitleString(*name);
    return std::to_string(static_cast<int>(status));
}

std::shared_ptr<OrderData> OrderItem::OrderData() {
    // Setting OrderDataId to another id is enough to make the next call look the order up. The
    // result can be null, which DeleteOrder and CopyResi check.
    if (!_orderData || _orderData->OrderId != OrderDataId) _orderData = FirebaseDatabaseManager::OrderDatabase().GetItemById(OrderDataId);
    return _orderData;
}

void OrderItem::SetData(std::shared_ptr<::OrderData> orderData) {
    // A null order leaves the row showing what it had.
    if (!orderData) return;
    OrderDataId = orderData->OrderId;
    _orderData = orderData;
    if (auto* id = OrderIdText.Get()) id->SetText(orderData->OrderId);
    if (auto* total = OrderTotalText.Get()) total->SetText(Utility::ToCurrencyFormat(orderData->TotalPrice()));
    if (auto* status = OrderStatusText.Get()) status->SetText(StatusTitle(orderData->OrderStatus));
    if (auto* resi = OrderResiText.Get()) resi->SetText(orderData->Resi.empty() ? "-" : orderData->Resi);
    if (auto* copy = CopyResiButton.Get()) copy->SetInteractable(!orderData->Resi.empty());
    if (auto* remove = DeleteOrderButton.Get()) remove->SetInteractable(orderData->OrderStatus == OrderStatusEnum::Waiting);
}

void OrderItem::DeleteOrder() {
    auto order = OrderData();
    // The record is shared, so its status may have changed since SetData set the button.
    if (!order || order->OrderStatus != OrderStatusEnum::Waiting) return;
    auto* database = FirebaseDatabaseManager::Instance();
    if (!database) return;
    GuiManager::ShowBusyPanel(true);
    // The callback holds a copy of the id and not the row or the order, as either may be gone when
    // the removal completes.
    const std::string orderId = order->OrderId;
    database->RemoveFromDatabase(*order, [orderId](const engine::Task<>& removal) {
        // The cover comes off before the outcome is looked at, so the early return on failure
        // cannot leave it up.
        GuiManager::ShowBusyPanel(false);
        if (!removal.IsCompletedSuccessfully()) {
            // Cancellation is tested first, so Exception() is read only for a removal that was not
            // cancelled.
            const std::string reason = removal.IsCanceled() ? std::string("Cancelled") : Utility::GetErrorString(removal.Exception());
            ShowNativeMessage("Hapus Order Gagal", "Order " + orderId + " tidak dapat dihapus (" + reason + ").\nSilakan coba lagi.", "Ok");
            return;
        }
        if (auto* panel = Registered<OrderPanel>()) panel->Remove(orderId);
    });
}

void OrderItem::CopyResi() {
    auto order = OrderData();
    if (!order || order->Resi.empty()) return;
    platform::Clipboard::SetText(order->Resi);
    ShowNativeMessage("Nomor Resi", "Resi number copied to the clipboard", "Ok");
    // The number is already on the clipboard by now, so a missing page setting stops only the
    // opening of the page.
    if (TrackingPageUrl.empty()) {
        engine::Debug::LogError("[OrderItem] No waybill-tracking page is configured");
        return;
    }
    if (auto status = platform::Browser::Open(TrackingPageUrl); !status.Ok())
        engine::Debug::LogError("[OrderItem] The tracking page " + TrackingPageUrl + " could not be opened: " + status.Message);
}

void OrderItem::ShowDetail() {
    if (auto* detail = Registered<OrderDetailPanel>()) detail->ShowOrderDetail(OrderData());
}
