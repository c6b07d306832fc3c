#include "app/Panels/OrderDetailPanel.h"

#include <stdexcept>

#include "app/Items/OrderDetailItem.h"
#include "app/Records/OrderData.h"
#include "app/Utilities/ShopTime.h"
#include "app/Utilities/Utility.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;
using Dunmarel::Assets::Scripts::Utilities::ShopDateTime;
using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

void Show(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (auto* t = text.Get()) t->SetText(value);
}

const OrderDetailIcon* IconNamed(const std::vector<OrderDetailIcon>& icons, const std::string& name) {
    for (const auto& icon : icons)
        if (icon.Name == name) return &icon;
    return nullptr;
}

// The picture's aspect keeper follows the picture shown.
void KeepAspect(engine::Image* image) {
    if (!image) return;
    const auto& sprite = image->GetSprite();
    auto* keeper = image->GetObject()->GetComponent<engine::AspectRatioFitter>();
    if (keeper && sprite && sprite->Height > 0) keeper->SetAspectRatio(static_cast<float>(sprite->Width) / static_cast<float>(sprite->Height));
}

} // namespace

std::string OrderDetailPanel::CreatedOnTitle(double createdOn) {
    try {
        return ShopDateTime(createdOn).ToLongDateString();
    } catch (const std::out_of_range&) {
        return "-";
    }
}

void OrderDetailPanel::ShowOrderDetail(const std::shared_ptr<OrderData>& data) {
    if (!data) return;
    SetObjectActive(true);
    // The back key closes the overlay before any screen beneath hears it.
    engine::EventSystem::Of(GetScene()).AddBackKeyConsumer(this, [this] {
        Hide();
        return true;
    });

    for (auto& ref : _orderDetailItemList)
        if (auto* row = ref.Get()) engine::Destroy(row->GetObject());
    _orderDetailItemList.clear();
    const auto* itemTemplate = GuiManager::Instance()->GetTemplate("OrderDetailItem");
    if (!itemTemplate) engine::Debug::LogError("[OrderDetailPanel] No template of the name OrderDetailItem is configured");
    if (auto* parent = OrderDetailItemParent.Get(); parent && itemTemplate) {
        for (const auto& line : data->CartItemList) {
            if (!line) continue;
            auto* root = engine::Instantiate(*itemTemplate, *parent);
            auto* row = root ? root->GetComponent<OrderDetailItem>() : nullptr;
            if (!row) continue;
            row->SetData(line);
            _orderDetailItemList.emplace_back(row);
        }
    }

    if (const auto* payment = IconNamed(PaymentIconList, data->PaymentMethod)) {
        if (auto* image = PaymentIconImage.Get()) image->SetSprite(payment->Sprite);
        Show(OrderDetailInfoText, payment->Info);
    }
    if (const auto* carrier = IconNamed(CarrierIconList, data->CarrierMethod))
        if (auto* image = CarrierIconImage.Get()) image->SetSprite(carrier->Sprite);
    Show(CarrierNameText, data->CarrierMethod);
    KeepAspect(PaymentIconImage.Get());
    KeepAspect(CarrierIconImage.Get());

    const int items = data->ItemPriceTotal();
    Show(ItemTotalPriceText, Utility::ToCurrencyFormat(items));
    Show(CourierCostText, Utility::ToCurrencyFormat(data->CourierCost));
    Show(TotalItemDetailText, Utility::ToCurrencyFormat(items + data->CourierCost));
    Show(ProvinceText, data->Province);
    Show(AddressText, data->Address);
    Show(CityText, data->City);
    Show(SubdistrictText, data->Subdistrict);
    Show(CreatedOnText, CreatedOnTitle(data->CreatedOn));
}

void OrderDetailPanel::Hide() { SetObjectActive(false); }

void OrderDetailPanel::OnDisable() {
    engine::EventSystem::Of(GetScene()).RemoveBackKeyConsumer(this);
}
