// A shop tile: the item's picture (the placeholder until it arrives) with the
// wishlist heart in its corner, the name and the price; the whole card is the
// tile's button.

#include "app/Items/ShopItem.h"
#include "app/Layout/CatalogueIcons.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"

namespace {

engine::Text* TextOn(engine::Object& box, float size, const std::string& colorName, bool bold) {
    auto* text = box.AddComponent<engine::Text>();
    text->SetFontSize(size);
    text->SetBold(bold);
    text->SetColor(Theme::Current().Color(colorName));
    text->SetAlignment(engine::HorizontalAlign::Left, engine::VerticalAlign::Middle);
    return text;
}

} // namespace

engine::Object* BuildShopItem(engine::Object& parent) {
    const auto& theme = Theme::Current();
    auto* root = parent.CreateChild("ShopItem");
    auto* card = kit::Fill(*root, "Surface", theme.Size("ButtonRadius", 10));
    root->AddComponent<engine::Button>()->SetTargetGraphic(card);
    auto* tile = root->AddComponent<ShopItem>();

    auto* area = kit::Box(*root, "PictureArea", {0, 0}, {1, 0}, {8, 8}, {-8, 169});
    auto* icon = engine::ui::Image(*area, "IconImage", CatalogueIcons::Placeholder());
    icon->RaycastTarget = false;
    engine::ui::Aspect(*icon->GetObject(), engine::AspectRatioFitter::AspectMode::FitInParent, 1);

    tile->NormalWishlistSprite = CatalogueIcons::Get("heart-outline");
    tile->WishlistedSprite = CatalogueIcons::Get("heart");
    auto* wishlist = engine::ui::IconButton(*area, "WishlistButton", tile->NormalWishlistSprite);
    wishlist->GetObject()->Rect().SetFixed({1, 0}, {-6, 6}, {34, 34});
    wishlist->GetObject()->GetComponent<engine::Image>()->SetColor(theme.Color("Accent"));

    // The texts sit on their boxes directly: a catalogue has many tiles, and
    // every object of a tile is work when a selection shows or hides it.
    auto* name = TextOn(*kit::Box(*root, "TitleText", {0, 0}, {1, 0}, {10, 175}, {-10, 219}), 14, "Text", false);
    name->SetAlignment(engine::HorizontalAlign::Left, engine::VerticalAlign::Top);
    name->SetOverflow(engine::TextOverflow::Ellipsis);
    tile->IconImage = icon;
    tile->TitleText = name;
    tile->WishlistButton = wishlist;
    tile->PriceText = TextOn(*kit::Box(*root, "PriceText", {0, 0}, {1, 0}, {10, 222}, {-10, 250}), 15, "Primary", true);
    return root;
}
