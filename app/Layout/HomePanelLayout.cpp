// The home screen between the two bars: the slideshow of hot offers across
// the top and the configured tiles (settings section "HomePanel") below it,
// two to a row on a phone and more on a wider window; the whole screen
// scrolls when it is taller than the room between the bars.

#include "app/Items/Slideshow.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Layout/PanelSettings.h"
#include "app/Panels/HomePanel.h"
#include "engine/layout/GridLayoutGroup.h"
#include "engine/layout/LayoutElement.h"
#include "engine/layout/SizeLimit.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMask.h"

namespace {

// Makes one tile record per object of the list, in list order. A missing title becomes an empty
// text and a missing or unknown picture a null icon, so an incomplete entry still yields a tile.
std::vector<std::shared_ptr<ContentItemData>> ConfiguredTiles(const PanelSettings::Json& section) {
    std::vector<std::shared_ptr<ContentItemData>> tiles;
    for (const auto* entry : PanelSettings::Entries(section, "ContentItemDataList")) {
        auto tile = std::make_shared<ContentItemData>();
        tile->Title = PanelSettings::Text(*entry, "Title", "");
        tile->Icon = PanelSettings::Picture(*entry, "Icon");
        PanelSettings::BindActions(*entry, "OnContentInteracted", tile->OnContentInteracted);
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

Slideshow* BuildSlideshow(engine::Object& parent, float maxWidth) {
    auto* object = parent.CreateChild("Slideshow");
    engine::ui::Element(*object, -1, 220);
    engine::ui::MaxWidth(*object, maxWidth);
    kit::Fill(*object, "Line", 12);
    auto* slideshow = object->AddComponent<Slideshow>();
    auto* viewport = kit::Stretch(*object, "Viewport");
    viewport->AddComponent<engine::RectMask>();
    auto* content = kit::Stretch(*viewport, "SlideshowContentParent");
    slideshow->SetViewport(viewport);
    slideshow->SetPagesContent(content);
    slideshow->SlideshowContentParent = content;
    // The page dots, just above the pages' name and price band.
    auto* dots = kit::Box(*object, "PageDots", {0.5f, 1}, {0.5f, 1}, {0, -76}, {0, -60});
    // A light backdrop keeps the dots legible on any picture.
    kit::Fill(*dots, "Surface", 8)->SetColor(Theme::Current().Color("Surface").WithAlpha(0.85f));
    slideshow->PageDots = dots;
    slideshow->CurrentDotColor = Theme::Current().Color("Primary");
    slideshow->DotColor = slideshow->CurrentDotColor.WithAlpha(0.3f);
    return slideshow;
}

} // namespace

engine::Object* BuildHomePanel(engine::Object& parent) {
    const auto& theme = Theme::Current();
    const float spacing = theme.Size("Spacing", 12);
    auto* root = kit::Stretch(parent, "HomePanel");
    kit::Fill(*root, "Background");
    auto* panel = root->AddComponent<HomePanel>();
    const float maxWidth = theme.Size("ContentMaxWidth", 1200) - 2 * spacing;
    auto* content = kit::Box(*root, "Content", {0, 0}, {1, 1}, {0, theme.Size("TopBarHeight", 56)}, {0, -theme.Size("BottomBarHeight", 64)});
    engine::ui::VerticalGroup(*content, spacing, {spacing, spacing, spacing, spacing});
    engine::ui::ScrollItself(*content);
    panel->Slideshow = BuildSlideshow(*content, maxWidth);

    auto* tiles = content->CreateChild("ContentParent");
    auto* grid = engine::ui::FittedGrid(*tiles, theme.Size("HomeTileMinWidth", 160), 150, 2, 5, {spacing, spacing});
    // Fewer tiles than a wide row holds sit in the middle.
    grid->SetChildAlignment(engine::ChildAlignment::UpperCenter);
    engine::ui::MaxWidth(*tiles, maxWidth);
    panel->ContentParent = tiles;

    const auto& section = PanelSettings::Section("HomePanel");
    panel->ContentItemTemplateName = PanelSettings::Text(section, "ContentItemTemplateName", "ContentItem");
    panel->ContentItemDataList = ConfiguredTiles(section);
    return root;
}
