// The catalogue screen between the two bars: the selection's title, the
// search field and the tiles in a vertical scroll view, two to a row on a
// phone and up to five on a wide window, in a column of at most the theme's
// content width.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Layout/ShopSearchBar.h"
#include "app/Panels/ShopPanel.h"
#include "engine/layout/ContentSizeFitter.h"
#include "engine/layout/GridLayoutGroup.h"
#include "engine/layout/SizeLimit.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollRect.h"

engine::Object* BuildShopPanel(engine::Object& parent) {
    const auto& theme = Theme::Current();
    const float spacing = theme.Size("Spacing", 12);
    const float maxWidth = theme.Size("ContentMaxWidth", 1200);
    auto* root = kit::Stretch(parent, "ShopPanel");
    kit::Fill(*root, "Background");
    auto* panel = root->AddComponent<ShopPanel>();
    auto* content = kit::Box(*root, "Content", {0, 0}, {1, 1}, {0, theme.Size("TopBarHeight", 56)}, {0, -theme.Size("BottomBarHeight", 64)});
    auto* title = kit::Box(*content, "Title", {0, 0}, {1, 0}, {16, 0}, {-16, 48});
    // In line with the first column of tiles (which starts one spacing in).
    engine::ui::MaxWidth(*title, maxWidth - 32);
    panel->TitleText = kit::Label(*title, "TitleText", "", 20, "Text", engine::HorizontalAlign::Left, true);
    const float searchBar = BuildShopSearchBar(*content, *panel, 48);

    auto* scrollObject = kit::Box(*content, "ShopItemScroll", {0, 0}, {1, 1}, {0, 48 + searchBar}, {0, 0});
    // Clear, but hit: drags between tiles move the list.
    scrollObject->AddComponent<engine::Image>()->SetColor(engine::Color::Clear());
    auto* scroll = scrollObject->AddComponent<engine::ScrollRect>();
    auto* viewport = kit::Stretch(*scrollObject, "Viewport");
    viewport->AddComponent<engine::RectMask>();
    auto* tiles = viewport->CreateChild("ShopItemDataParent");
    tiles->Rect().SetAnchorMin({0, 0});
    tiles->Rect().SetAnchorMax({1, 0});
    tiles->Rect().SetPivot({0, 0});
    auto* grid = engine::ui::FittedGrid(*tiles, theme.Size("ShopTileMinWidth", 160), 262, 2, 5, {spacing, spacing});
    grid->SetPadding({spacing, spacing, 0, spacing});
    engine::ui::MaxWidth(*tiles, maxWidth);
    engine::ui::FitContent(*tiles, false, true);
    scroll->SetViewport(viewport);
    scroll->SetContent(tiles);
    scroll->SetDirections(false, true);
    panel->ShopItemDataParent = tiles;
    return root;
}
