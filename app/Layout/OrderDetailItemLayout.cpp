// An item row of the order detail: the picture on the left, the name and the
// unit price beside it, and the size lines under them. The picture of an item
// that left the catalogue comes from the settings
// ("OrderDetailItem": {"MissingItemSprite": "null"}).

#include "app/Items/OrderDetailItem.h"
#include "app/Layout/CatalogueIcons.h"
#include "app/Layout/Layouts.h"
#include "app/Layout/OrderRowKit.h"
#include "app/Layout/PanelSettings.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Image.h"

engine::Object* BuildOrderDetailItem(engine::Object& parent) {
    auto* root = parent.CreateChild("OrderDetailItem");
    auto* group = engine::ui::VerticalGroup(*root, 4, {0, 0, 4, 8});
    group->SetChildControlSize(true, true);
    group->SetChildForceExpand(true, false);
    auto* row = root->AddComponent<OrderDetailItem>();
    row->MissingItemSprite = PanelSettings::Picture(PanelSettings::Section("OrderDetailItem"), "MissingItemSprite");
    if (!row->MissingItemSprite) row->MissingItemSprite = CatalogueIcons::Placeholder();

    auto* header = root->CreateChild("Header");
    engine::ui::Element(*header, -1, 64);
    auto* frame = kit::At(*header, "IconFrame", 0, 0, 64, 64);
    auto* icon = engine::ui::Image(*frame, "ItemIconImage", row->MissingItemSprite);
    icon->RaycastTarget = false;
    engine::ui::Aspect(*icon->GetObject(), engine::AspectRatioFitter::AspectMode::FitInParent, 1);
    row->ItemIconImage = icon;
    row->ItemNameText = kit::TextBox(*header, "ItemNameText", {0, 0}, {1, 0}, {76, 6}, {0, 32}, 15, "Text", true);
    row->ItemPriceText = kit::TextBox(*header, "ItemPriceText", {0, 0}, {1, 0}, {76, 34}, {0, 58}, 14, "Primary");

    auto* sizes = root->CreateChild("OrderSizeQuantityParent");
    auto* lines = engine::ui::VerticalGroup(*sizes, 0, {76, 0, 0, 0});
    lines->SetChildControlSize(true, true);
    lines->SetChildForceExpand(true, false);
    row->OrderSizeQuantityParent = sizes;
    return root;
}
