#pragma once
// One row of the order list: the order's id, total, state and waybill
// number. Its buttons delete the order (only while it is Waiting), copy the
// waybill number (only when there is one) and open the order's details.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class OrderData;
enum class OrderStatusEnum : int;
namespace engine {
class Button;
class Text;
} // namespace engine

class OrderItem : public engine::Behaviour {
public:
    engine::Ref<engine::Text> OrderIdText;
    engine::Ref<engine::Text> OrderTotalText;
    engine::Ref<engine::Text> OrderStatusText;
    engine::Ref<engine::Text> OrderResiText;
    engine::Ref<engine::Button> DeleteOrderButton;
    engine::Ref<engine::Button> CopyResiButton;
    std::string OrderDataId;
    // The waybill-tracking page opened after a copy (a setting).
    std::string TrackingPageUrl;

    // The order shown: looked up again in the order store when the record
    // kept is not the one of OrderDataId.
    std::shared_ptr<::OrderData> OrderData();

    void SetData(std::shared_ptr<::OrderData> orderData);
    // Removes a Waiting order from the database behind the busy cover; the row
    // goes once the database has removed it. A refused removal keeps the row
    // and tells the customer.
    void DeleteOrder();
    // Puts the waybill number on the clipboard, says so and opens the tracking page.
    void CopyResi();
    void ShowDetail();

    // The state as the row shows it: its name split into words ("On
    // Process"); a number the states do not name shows as that number.
    static std::string StatusTitle(OrderStatusEnum status);

private:
    std::shared_ptr<::OrderData> _orderData;
};
