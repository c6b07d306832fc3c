// A page of the home screen's slideshow: the item's picture with its price on
// a band across the bottom; a tap opens the item.

#include "app/Items/SlideshowItem.h"
#include "app/Layout/CatalogueIcons.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"

// Stacks the picture over the price band inside one full-size button. The page's SlideshowItem
// receives the picture and the price text, which starts empty.
engine::Object* BuildSlideshowItem(engine::Object& parent) {
    auto* root = kit::Stretch(parent, "SlideshowItem");
    auto* item = root->AddComponent<SlideshowItem>();
    auto* open = kit::Stretch(*root, "ShowShopDetailButton");
    auto* card = kit::Fill(*open, "Background");
    auto* button = open->AddComponent<engine::Button>();
    button->SetTargetGraphic(card);
    // The click handler holds a Ref and asks it on each tap, so a tap after the item is gone does
    // nothing.
    engine::Ref<SlideshowItem> self(item);
    button->OnClick.AddListener([self] {
        if (auto* page = self.Get()) page->ShowShopDetail();
    });
    // The picture stops 40 above the bottom edge, exactly the height of the band below it.
    auto* area = kit::Box(*open, "PictureArea", {0, 0}, {1, 1}, {0, 0}, {0, -40});
    auto* icon = engine::ui::Image(*area, "IconImage", CatalogueIcons::Placeholder());
    // The picture and the band let taps through to the button behind them.
    icon->RaycastTarget = false;
    engine::ui::Aspect(*icon->GetObject(), engine::AspectRatioFitter::AspectMode::FitInParent, 1);
    auto* band = kit::Box(*open, "PriceBand", {0, 1}, {1, 1}, {0, -40}, {0, 0});
    kit::Fill(*band, "Primary")->RaycastTarget = false;
    // The offer text and the price share the same box; left and right alignment keeps them at
    // opposite ends of the band.
    auto* hot = kit::Box(*band, "HotOffer", {0, 0}, {1, 1}, {14, 0}, {-14, 0});
    kit::Label(*hot, "Text", "Hot Offer", 13, "OnPrimary", engine::HorizontalAlign::Left, false);
    auto* price = kit::Box(*band, "Price", {0, 0}, {1, 1}, {14, 0}, {-14, 0});
    item->IconImage = icon;
    item->ItemPriceText = kit::Label(*price, "ItemPriceText", "", 17, "OnPrimary", engine::HorizontalAlign::Right, true);
    return root;
}
