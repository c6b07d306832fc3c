// An order row: a card with the id and the state on top, the total, the
// waybill number, and the delete and copy buttons at the bottom; the card
// itself opens the order's details. The tracking page comes from the
// settings ("OrderItem": {"TrackingPageUrl": ...}).

#include "app/Items/OrderItem.h"
#include "app/Layout/Layouts.h"
#include "app/Layout/OrderRowKit.h"
#include "app/Layout/PanelSettings.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"

// Builds the row under parent and hands its texts and buttons to the OrderItem component, whose
// methods the three clicks call. Returns the row's root object.
engine::Object* BuildOrderItem(engine::Object& parent) {
    const auto& theme = Theme::Current();
    auto* root = parent.CreateChild("OrderItem");
    // The offsets below count on this height of 150: the texts end at 88, and the buttons, 50 up
    // from the bottom edge, start at 100.
    engine::ui::Element(*root, -1, 150);
    auto* card = kit::Fill(*root, "Surface", theme.Size("ButtonRadius", 10));
    auto* open = root->AddComponent<engine::Button>();
    open->SetTargetGraphic(card);
    auto* row = root->AddComponent<OrderItem>();
    row->TrackingPageUrl = PanelSettings::Text(PanelSettings::Section("OrderItem"), "TrackingPageUrl", "");

    // The right offset leaves room for the state, which starts 126 in from the right edge, so the
    // two boxes stay 4 apart at any width.
    row->OrderIdText = kit::TextBox(*root, "OrderIdText", {0, 0}, {1, 0}, {14, 10}, {-130, 34}, 15, "Text", true);
    row->OrderStatusText =
        kit::TextBox(*root, "OrderStatusText", {1, 0}, {1, 0}, {-126, 10}, {-14, 34}, 14, "Primary", true, engine::HorizontalAlign::Right);
    row->OrderTotalText = kit::TextBox(*root, "OrderTotalText", {0, 0}, {1, 0}, {14, 38}, {-14, 62}, 16, "Primary", true);
    kit::TextBox(*root, "ResiLabel", {0, 0}, {0, 0}, {14, 66}, {110, 88}, 13, "MutedText")->SetText("No. Resi");
    row->OrderResiText = kit::TextBox(*root, "OrderResiText", {0, 0}, {1, 0}, {110, 66}, {-14, 88}, 13, "Text");

    auto* remove = kit::TextButton(*root, "DeleteOrderButton", "Hapus", "Line", "Error");
    // Each button takes half the width; the offsets -6 here and 6 on the copy button leave a gap
    // of 12 in the middle.
    remove->GetObject()->Rect().SetAnchors({0, 1}, {0.5f, 1});
    remove->GetObject()->Rect().SetOffsets({14, -50}, {-6, -12});
    auto* copy = kit::TextButton(*root, "CopyResiButton", "Salin Resi", "Primary", "OnPrimary");
    copy->GetObject()->Rect().SetAnchors({0.5f, 1}, {1, 1});
    copy->GetObject()->Rect().SetOffsets({6, -50}, {-14, -12});
    row->DeleteOrderButton = remove;
    row->CopyResiButton = copy;

    // The handlers hold a Ref instead of the bare pointer and check it on each click, so a click
    // after the row is gone does nothing.
    engine::Ref<OrderItem> self(row);
    open->OnClick.AddListener([self] {
        if (auto* item = self.Get()) item->ShowDetail();
    });
    remove->OnClick.AddListener([self] {
        if (auto* item = self.Get()) item->DeleteOrder();
    });
    copy->OnClick.AddListener([self] {
        if (auto* item = self.Get()) item->CopyResi();
    });
    return root;
}
