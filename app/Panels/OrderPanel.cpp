#include "app/Panels/OrderPanel.h"

#include <algorithm>

#include "app/Items/OrderItem.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/TopPanel.h"
#include "engine/widgets/Templates.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

OrderDatabase& Orders() { return FirebaseDatabaseManager::OrderDatabase(); }

} // namespace

void OrderPanel::Initialize() {
    Orders().OnDatabaseChanged.AddListener(
        this, [this](std::shared_ptr<OrderData> data, ChangeStatusEnum status) { OnDatabaseChanged(data, status); });
    _orderItemTemplate = GuiManager::Instance()->GetTemplate("OrderItem");
    if (!_orderItemTemplate) engine::Debug::LogError("[OrderPanel] No template of the name OrderItem is configured");
    BasePanel::Initialize();
}

void OrderPanel::SetActive(bool value) {
    if (value) {
        if (auto* top = GuiManager::Instance()->GetPanel<TopPanel>()) top->SetCurrentStateText("ORDER");
        Refresh();
    }
    BasePanel::SetActive(value);
}

void OrderPanel::Refresh() {
    for (auto& ref : OrderItemList)
        if (auto* row = ref.Get()) engine::Destroy(row->GetObject());
    OrderItemList.clear();
    auto* parent = OrderContentParent.Get();
    if (!_orderItemTemplate || !parent) return ShowEmptyListNote();
    for (const auto& order : Orders().List) {
        if (!order) continue;
        auto* root = engine::Instantiate(*_orderItemTemplate, *parent);
        auto* row = root ? root->GetComponent<OrderItem>() : nullptr;
        if (!row) {
            if (root) engine::Destroy(root);
            continue;
        }
        // Named after the order, so that a script can reach the row.
        if (IsValidRecordKey(order->OrderId)) root->SetName(order->OrderId);
        row->SetData(order);
        OrderItemList.emplace_back(row);
    }
    ShowEmptyListNote();
}

void OrderPanel::ShowEmptyListNote() {
    if (auto* note = EmptyListNote.Get()) note->SetActive(OrderItemList.empty());
}

void OrderPanel::Remove(OrderItem& orderItem) { Remove(orderItem.OrderDataId); }

void OrderPanel::Remove(const std::string& orderId) {
    auto& list = Orders().List;
    if (auto it = std::find_if(list.begin(), list.end(), [&](const auto& order) { return order && order->OrderId == orderId; });
        it != list.end())
        list.erase(it);
    Refresh();
}

void OrderPanel::OnDatabaseChanged(const std::shared_ptr<OrderData>& data, ChangeStatusEnum changeStatusEnum) {
    if (!data) return;
    auto it = std::find_if(OrderItemList.begin(), OrderItemList.end(), [&](const engine::Ref<OrderItem>& ref) {
        auto* row = ref.Get();
        return row && row->OrderDataId == data->OrderId;
    });
    if (it == OrderItemList.end()) return;
    if (changeStatusEnum == ChangeStatusEnum::Removed) {
        engine::Destroy(it->Get()->GetObject());
        OrderItemList.erase(it);
        ShowEmptyListNote();
    } else {
        it->Get()->SetData(data);
    }
}
