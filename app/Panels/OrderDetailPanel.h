#pragma once
// The detail of one order, an overlay over the order list: the item rows
// with their size lines, the payment method with its bank account text, the
// courier, the amounts, the address and the order's date in the shop's zone.
// It shows the order as it was when opened; the back key closes it.

#include <memory>
#include <vector>

#include "app/Items/OrderDetailIcon.h"
#include "app/Panels/BasePanel.h"

class OrderData;
class OrderDetailItem;
namespace engine {
class Image;
class Text;
} // namespace engine

class OrderDetailPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(OrderDetailPanel)

    engine::Ref<engine::Object> OrderDetailItemParent;
    engine::Ref<engine::Text> CourierCostText;
    engine::Ref<engine::Text> ItemTotalPriceText;
    engine::Ref<engine::Text> TotalItemDetailText;
    engine::Ref<engine::Text> OrderDetailInfoText;
    engine::Ref<engine::Text> AddressText;
    engine::Ref<engine::Text> ProvinceText;
    engine::Ref<engine::Text> CityText;
    engine::Ref<engine::Text> SubdistrictText;
    engine::Ref<engine::Text> CreatedOnText;
    engine::Ref<engine::Image> PaymentIconImage;
    engine::Ref<engine::Image> CarrierIconImage;
    // The courier's name beside its picture; may be empty.
    engine::Ref<engine::Text> CarrierNameText;
    std::vector<OrderDetailIcon> PaymentIconList;
    std::vector<OrderDetailIcon> CarrierIconList;

    // Shows the overlay directly (no fade) and fills it from the order.
    void ShowOrderDetail(const std::shared_ptr<OrderData>& data);
    // Hides the overlay; the order list stays as it was.
    void Hide();
    // The order's date as the overlay writes it: the long date in the shop's
    // zone ("Thursday, 01 January 1970"); "-" for a time that has no date.
    static std::string CreatedOnTitle(double createdOn);

    void OnDisable() override;

private:
    std::vector<engine::Ref<OrderDetailItem>> _orderDetailItemList;
};
