// The order detail overlay: a card over a dimmed screen with the item rows,
// the payment method and its bank account text, the courier, the amounts,
// the address and the date, in a vertical scroll view. The payment and
// courier pictures come from the settings:
//   "OrderDetailPanel": {"PaymentIconList": [{"Name", "Sprite", "Info"}],
//                        "CarrierIconList": [{"Name", "Sprite"}]}
// and, for every courier of the cart's "CarrierOptions" not listed there,
// the picture the cart shows for it.

#include "app/Layout/CheckoutOptions.h"
#include "app/Layout/Layouts.h"
#include "app/Layout/OrderRowKit.h"
#include "app/Layout/PanelSettings.h"
#include "app/Panels/OrderDetailPanel.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/ScrollRect.h"

namespace {

std::vector<OrderDetailIcon> IconsOf(std::string_view key) {
    std::vector<OrderDetailIcon> icons;
    for (const auto* entry : PanelSettings::Entries(PanelSettings::Section("OrderDetailPanel"), key))
        icons.push_back({PanelSettings::Text(*entry, "Name", ""), PanelSettings::Picture(*entry, "Sprite"), PanelSettings::Text(*entry, "Info", "")});
    return icons;
}

// The configured pictures, then one for every other option the cart offers
// (the picture the customer chose it by): an order of any courier the cart
// offers shows its courier.
std::vector<OrderDetailIcon> WithCartOptions(std::vector<OrderDetailIcon> icons, const char* key, const char* icon) {
    for (auto& option : CheckoutOptions(PanelSettings::Section("CartPanel"), key, icon)) {
        bool named = false;
        for (const auto& known : icons) named = named || known.Name == option.Text;
        if (!named && !option.Text.empty()) icons.push_back({option.Text, option.Image, ""});
    }
    return icons;
}

// A line of the list: a label on the left and its value on the right.
engine::Text* ValueRow(engine::Object& list, const std::string& name, const std::string& label, const std::string& valueName,
                       float height = 24, bool bold = false) {
    auto* row = list.CreateChild(name);
    engine::ui::Element(*row, -1, height);
    kit::TextBox(*row, "Label", {0, 0}, {0.4f, 1}, {0, 0}, {0, 0}, 13, "MutedText")->SetText(label);
    auto* value = kit::TextBox(*row, valueName, {0.4f, 0}, {1, 1}, {0, 0}, {0, 0}, 14, bold ? "Primary" : "Text", bold,
                               engine::HorizontalAlign::Right);
    return value;
}

// A picture on a tile of the primary colour (the app's own icons are white),
// its shape kept.
engine::Image* Picture(engine::Object& parent, const std::string& name, float x, float y, float width, float height) {
    auto* tile = kit::At(parent, name + "Tile", x, y, width, height);
    kit::Fill(*tile, "Primary", Theme::Current().Size("ButtonRadius", 10));
    auto* frame = kit::Box(*tile, name + "Frame", {0, 0}, {1, 1}, {6, 6}, {-6, -6});
    auto* image = engine::ui::Image(*frame, name);
    image->RaycastTarget = false;
    engine::ui::Aspect(*image->GetObject(), engine::AspectRatioFitter::AspectMode::FitInParent, 1);
    return image;
}

} // namespace

engine::Object* BuildOrderDetailPanel(engine::Object& parent) {
    const auto& theme = Theme::Current();
    auto* root = kit::Stretch(parent, "OrderDetailPanel");
    kit::Fill(*root, "Busy"); // dims and blocks the screen beneath
    auto* panel = root->AddComponent<OrderDetailPanel>();
    panel->PaymentIconList = IconsOf("PaymentIconList");
    panel->CarrierIconList = WithCartOptions(IconsOf("CarrierIconList"), "CarrierOptions", "truck");

    auto* card = kit::Box(*root, "Card", {0, 0}, {1, 1}, {16, 48}, {-16, -48});
    engine::ui::MaxWidth(*card, theme.Size("PageMaxWidth", 760));
    kit::Fill(*card, "Surface", theme.Size("ButtonRadius", 10));
    kit::TextBox(*card, "TitleText", {0, 0}, {1, 0}, {16, 8}, {-56, 48}, 18, "Text", true)->SetText("Detail Order");
    auto* close = kit::TextButton(*card, "CloseButton", "X", "Line", "Text");
    close->GetObject()->Rect().SetFixed({1, 0}, {-10, 10}, {36, 36});
    engine::Ref<OrderDetailPanel> self(panel);
    close->OnClick.AddListener([self] {
        if (auto* detail = self.Get()) detail->Hide();
    });

    auto* scroll = engine::ui::ScrollView(*card, "DetailScroll", engine::ui::ScrollAxis::Vertical, 8);
    engine::ui::Place(*scroll->GetObject()).Stretch(0, 56, 0, 8);
    auto* list = scroll->Content();
    if (auto* group = list->GetComponent<engine::VerticalLayoutGroup>()) {
        group->SetPadding({16, 16, 0, 8});
        group->SetChildForceExpand(true, false);
    }

    auto* items = list->CreateChild("OrderDetailItemParent");
    auto* itemGroup = engine::ui::VerticalGroup(*items, 4);
    itemGroup->SetChildControlSize(true, true);
    itemGroup->SetChildForceExpand(true, false);
    panel->OrderDetailItemParent = items;

    auto* payment = list->CreateChild("Payment");
    engine::ui::Element(*payment, -1, 64);
    panel->PaymentIconImage = Picture(*payment, "PaymentIconImage", 0, 4, 72, 52);
    auto* info = kit::TextBox(*payment, "OrderDetailInfoText", {0, 0}, {1, 1}, {84, 0}, {0, 0}, 13, "Text");
    info->SetOverflow(engine::TextOverflow::Overflow);
    info->SetWrap(true);
    panel->OrderDetailInfoText = info;

    auto* carrier = list->CreateChild("Carrier");
    engine::ui::Element(*carrier, -1, 44);
    kit::TextBox(*carrier, "Label", {0, 0}, {0.4f, 1}, {0, 0}, {0, 0}, 13, "MutedText")->SetText("Kurir");
    panel->CarrierIconImage = Picture(*carrier, "CarrierIconImage", 254, 2, 72, 40);
    panel->CarrierNameText = kit::TextBox(*carrier, "CarrierNameText", {0.4f, 0}, {0, 1}, {0, 0}, {246, 0}, 14, "Text", true,
                                          engine::HorizontalAlign::Right);

    panel->ItemTotalPriceText = ValueRow(*list, "ItemTotalPrice", "Total Barang", "ItemTotalPriceText");
    panel->CourierCostText = ValueRow(*list, "CourierCost", "Ongkos Kirim", "CourierCostText");
    panel->TotalItemDetailText = ValueRow(*list, "TotalItemDetail", "Total Bayar", "TotalItemDetailText", 28, true);
    panel->AddressText = ValueRow(*list, "Address", "Alamat", "AddressText", 40);
    panel->AddressText.Get()->SetWrap(true);
    panel->SubdistrictText = ValueRow(*list, "Subdistrict", "Kecamatan", "SubdistrictText");
    panel->CityText = ValueRow(*list, "City", "Kota", "CityText");
    panel->ProvinceText = ValueRow(*list, "Province", "Provinsi", "ProvinceText");
    panel->CreatedOnText = ValueRow(*list, "CreatedOn", "Tanggal Order", "CreatedOnText");
    return root;
}
