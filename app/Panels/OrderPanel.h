#pragma once
// The order list: one row per order of the signed-in customer, rebuilt each
// time the screen is shown and after a deletion. In between the rows follow
// the order store's change notifications: a state or waybill number the shop
// enters shows at once, and an order deleted elsewhere leaves the list. An
// order placed while the list is shown is listed from the next rebuild on.

#include <memory>
#include <string>
#include <vector>

#include "app/Panels/BasePanel.h"

class OrderData;
class OrderItem;
enum class ChangeStatusEnum : int; // app/Bases/Database.h
namespace engine {
struct NamedTemplate;
}

class OrderPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(OrderPanel)

    engine::Ref<engine::Object> OrderContentParent;
    std::vector<engine::Ref<OrderItem>> OrderItemList;
    // Shown instead of the rows while there are none.
    engine::Ref<engine::Object> EmptyListNote;

    void Initialize() override;
    // Shown: the top bar's title reads "ORDER" and the rows are rebuilt.
    void SetActive(bool value) override;
    void Refresh();
    // The order of the row leaves the store's list and the rows are rebuilt.
    void Remove(OrderItem& orderItem);
    void Remove(const std::string& orderId);
    void OnDatabaseChanged(const std::shared_ptr<OrderData>& data, ChangeStatusEnum changeStatusEnum);

private:
    void ShowEmptyListNote();
    const engine::NamedTemplate* _orderItemTemplate = nullptr;
};
