// A page of the home screen's slideshow: the item's picture filling the page,
// with its name and price on a band across the bottom; a tap opens the item.

#include "app/Items/SlideshowItem.h"
#include "app/Layout/CatalogueIcons.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/Text.h"

engine::Object* BuildSlideshowItem(engine::Object& parent) {
    auto* root = kit::Stretch(parent, "SlideshowItem");
    auto* item = root->AddComponent<SlideshowItem>();
    auto* open = kit::Stretch(*root, "ShowShopDetailButton");
    auto* card = kit::Fill(*open, "Background");
    auto* button = open->AddComponent<engine::Button>();
    button->SetTargetGraphic(card);
    engine::Ref<SlideshowItem> self(item);
    button->OnClick.AddListener([self] {
        if (auto* page = self.Get()) page->ShowShopDetail();
    });
    // The picture covers the page, its top edge on the page's (a garment's
    // upper part is where it is told apart); what reaches beyond is cut off.
    auto* area = kit::Stretch(*open, "PictureArea");
    area->AddComponent<engine::RectMask>();
    auto* icon = engine::ui::Image(*area, "IconImage", CatalogueIcons::Placeholder());
    icon->RaycastTarget = false;
    icon->GetObject()->Rect().SetPivot({0.5f, 0});
    engine::ui::Aspect(*icon->GetObject(), engine::AspectRatioFitter::AspectMode::EnvelopeParent, 1);
    // Name and price on a band across the bottom, over the picture.
    auto* band = kit::Box(*open, "PriceBand", {0, 1}, {1, 1}, {0, -52}, {0, 0});
    kit::Fill(*band, "Primary")->RaycastTarget = false;
    auto* name = kit::Box(*band, "Name", {0, 0}, {1, 1}, {14, 7}, {-130, -25});
    item->ItemNameText = kit::Label(*name, "ItemNameText", "", 15, "OnPrimary", engine::HorizontalAlign::Left, true);
    item->ItemNameText->SetWrap(false);
    item->ItemNameText->SetOverflow(engine::TextOverflow::Ellipsis);
    auto* hot = kit::Box(*band, "HotOffer", {0, 0}, {1, 1}, {14, 27}, {-130, -6});
    kit::Label(*hot, "Text", "Hot Offer", 12, "OnPrimary", engine::HorizontalAlign::Left, false);
    auto* price = kit::Box(*band, "Price", {0, 0}, {1, 1}, {14, 0}, {-14, 0});
    item->IconImage = icon;
    item->ItemPriceText = kit::Label(*price, "ItemPriceText", "", 17, "OnPrimary", engine::HorizontalAlign::Right, true);
    return root;
}
