// The item detail screen between the two bars: the picture with the
// wishlist heart and a back button on it, name, price and description, the
// size rows under their column heads, the running total and the button that
// puts the choice into the cart.

#include "app/Layout/CatalogueIcons.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/ShopItemDetailPanel.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/ScrollRect.h"

namespace {
// The picture, the texts and the total with its button, and three size rows.
constexpr float kLeastHeight = 392 + 3 * 44 + 112;
} // namespace

// Builds the screen from the top down at fixed heights, with the total and the cart button hung
// from the bottom edge and the size list taking what is left between. The panel component receives
// the widgets and sprites, and the buttons call its methods.
engine::Object* BuildShopItemDetailPanel(engine::Object& parent) {
    const auto& theme = Theme::Current();
    auto* root = kit::Stretch(parent, "ShopItemDetailPanel");
    kit::Fill(*root, "Background");
    auto* panel = root->AddComponent<ShopItemDetailPanel>();
    auto* content = kit::Box(*root, "Content", {0, 0}, {1, 1}, {0, theme.Size("TopBarHeight", 56)}, {0, -theme.Size("BottomBarHeight", 64)});
    // A readable column on a wide window.
    engine::ui::MaxWidth(*content, theme.Size("PageMaxWidth", 760));
    // On a low window the whole screen scrolls, leaving the size rows room for a few of them.
    engine::ui::Element(*content, -1, kLeastHeight);
    // Works together with the least height set above, 392 + 132 + 112 = 636. A window 700 high
    // with the default bars leaves only 580, so there the content scrolls instead of squeezing the
    // size list.
    engine::ui::ScrollItself(*content);

    // The vertical offsets form a chain: picture to 252, name 258 to 286, price to 310,
    // description 312 to 364, heads 368 to 390, list from 392. A change to one height means moving
    // all that follows.
    auto* area = kit::Box(*content, "PictureArea", {0, 0}, {1, 0}, {12, 12}, {-12, 252});
    kit::Fill(*area, "Surface", theme.Size("ButtonRadius", 10));
    // The panel keeps the placeholder as well as showing it here, so it has the sprite at hand
    // when an item has no picture to show.
    panel->PlaceholderSprite = CatalogueIcons::Placeholder();
    auto* icon = engine::ui::Image(*area, "IconImage", panel->PlaceholderSprite);
    icon->RaycastTarget = false;
    engine::ui::Aspect(*icon->GetObject(), engine::AspectRatioFitter::AspectMode::FitInParent, 1);
    panel->IconImageList.emplace_back(icon);

    // Both hearts are stored on the panel so it can swap them; the button starts with the outline
    // one.
    panel->NormalWishlistSprite = CatalogueIcons::Get("heart-outline");
    panel->WishlistedSprite = CatalogueIcons::Get("heart");
    auto* wishlist = engine::ui::IconButton(*area, "WishlistButton", panel->NormalWishlistSprite);
    wishlist->GetObject()->Rect().SetFixed({1, 0}, {-8, 8}, {40, 40});
    wishlist->GetObject()->GetComponent<engine::Image>()->SetColor(theme.Color("Accent"));
    // The handler captures the panel as a bare pointer, so it may run only while the panel exists.
    wishlist->OnClick.AddListener(panel, [panel] { panel->OnWishlistButtonInteracted(); });
    panel->WishlistButton = wishlist;

    // Closes the screen as the back key does.
    auto* back = kit::TextButton(*area, "BackButton", "<", "Surface", "Text");
    back->GetObject()->Rect().SetFixed({0, 0}, {8, 8}, {40, 40});
    // Only deactivates the panel; the object and its widgets stay built.
    back->OnClick.AddListener(panel, [panel] { panel->SetActive(false); });

    // Name, price, description and total are created empty; the panel holds their text components
    // to fill them in.
    panel->ItemNameText = kit::Label(*kit::Box(*content, "Name", {0, 0}, {1, 0}, {16, 258}, {-16, 286}), "ItemNameText", "", 18, "Text",
                                     engine::HorizontalAlign::Left, true);
    panel->ItemPriceText = kit::Label(*kit::Box(*content, "Price", {0, 0}, {1, 0}, {16, 286}, {-16, 310}), "ItemPriceText", "", 16, "Primary",
                                      engine::HorizontalAlign::Left, true);
    auto* description = kit::Label(*kit::Box(*content, "Description", {0, 0}, {1, 0}, {16, 312}, {-16, 364}), "ItemDescriptionText", "", 13,
                                   "MutedText", engine::HorizontalAlign::Left);
    // Replaces the alignment the label was built with, so that a short description starts right
    // under the price; a text longer than the 52 high box ends in dots.
    description->SetAlignment(engine::HorizontalAlign::Left, engine::VerticalAlign::Top);
    description->SetOverflow(engine::TextOverflow::Ellipsis);
    panel->ItemDescriptionText = description;

    // The columns are shares of the width, starting at 0, 0.3 and 0.62. In a content 360 wide the
    // box is 328, so they start at 0, about 98 and about 203.
    auto* heads = kit::Box(*content, "SizeHeads", {0, 0}, {1, 0}, {16, 368}, {-16, 390});
    kit::Label(*kit::Box(*heads, "Size", {0, 0}, {0.3f, 1}), "Text", "Size", 12, "MutedText", engine::HorizontalAlign::Left);
    kit::Label(*kit::Box(*heads, "Available", {0.3f, 0}, {0.62f, 1}), "Text", "Tersedia", 12, "MutedText", engine::HorizontalAlign::Left);
    kit::Label(*kit::Box(*heads, "Pieces", {0.62f, 0}, {1, 1}), "Text", "Jumlah", 12, "MutedText", engine::HorizontalAlign::Left);

    auto* scroll = engine::ui::ScrollView(*content, "SizeQuantityScroll", engine::ui::ScrollAxis::Vertical, 4);
    auto* scrollObject = scroll->GetObject();
    scrollObject->Rect().SetAnchorMin({0, 0});
    scrollObject->Rect().SetAnchorMax({1, 1});
    // The list's top 392 and bottom 112 are the same numbers as in kLeastHeight; change them
    // together, or the list no longer keeps its three rows of 44 at the least height.
    scrollObject->Rect().SetOffsetMin({16, 392});
    scrollObject->Rect().SetOffsetMax({-16, -112});
    auto* rows = scroll->Content();
    rows->SetName("SizeQuantityContentParent");
    panel->SizeQuantityContentParent = rows;

    // The label and the value share this one box, told apart by left and right alignment. It ends
    // 72 above the bottom, 8 clear of the button below it.
    auto* total = kit::Box(*content, "Total", {0, 1}, {1, 1}, {16, -108}, {-16, -72});
    kit::Label(*total, "TotalLabel", "Total", 15, "Text", engine::HorizontalAlign::Left, true);
    panel->TotalValueText = kit::Label(*total, "TotalValueText", "", 18, "Primary", engine::HorizontalAlign::Right, true);

    auto* add = kit::TextButton(*content, "AddToCartButton", "Add to Cart", "Primary", "OnPrimary");
    add->GetObject()->Rect().SetAnchorMin({0, 1});
    add->GetObject()->Rect().SetAnchorMax({1, 1});
    // The button is 52 high and lies inside the 112 that the list leaves free at the bottom.
    add->GetObject()->Rect().SetOffsetMin({16, -64});
    add->GetObject()->Rect().SetOffsetMax({-16, -12});
    add->OnClick.AddListener(panel, [panel] { panel->AddToCart(); });
    panel->AddToCartButton = add;
    return root;
}
