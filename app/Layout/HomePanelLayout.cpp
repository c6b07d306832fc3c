// The home screen between the two bars: the slideshow of hot offers across
// the top and the configured tiles (settings section "HomePanel") below it,
// two to a row.

#include "app/Items/Slideshow.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Layout/PanelSettings.h"
#include "app/Panels/HomePanel.h"
#include "engine/layout/GridLayoutGroup.h"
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

// The box runs from 12 to 232 below the parent's top. The pages' content lies inside the masked
// viewport, so whatever slides beyond the strip is cut off. The same content object is handed over
// twice, through SetPagesContent and as SlideshowContentParent.
Slideshow* BuildSlideshow(engine::Object& parent) {
    auto* object = kit::Box(parent, "Slideshow", {0, 0}, {1, 0}, {12, 12}, {-12, 232});
    kit::Fill(*object, "Line", 12);
    auto* slideshow = object->AddComponent<Slideshow>();
    auto* viewport = kit::Stretch(*object, "Viewport");
    viewport->AddComponent<engine::RectMask>();
    auto* content = kit::Stretch(*viewport, "SlideshowContentParent");
    slideshow->SetViewport(viewport);
    slideshow->SetPagesContent(content);
    slideshow->SlideshowContentParent = content;
    return slideshow;
}

} // namespace

engine::Object* BuildHomePanel(engine::Object& parent) {
    const auto& theme = Theme::Current();
    const float spacing = theme.Size("Spacing", 12);
    auto* root = kit::Stretch(parent, "HomePanel");
    kit::Fill(*root, "Background");
    auto* panel = root->AddComponent<HomePanel>();
    // With the default sizes the content runs from 56 below the top to 64 above the foot; the
    // bottom offset is negative because y runs down.
    auto* content = kit::Box(*root, "Content", {0, 0}, {1, 1}, {0, theme.Size("TopBarHeight", 56)}, {0, -theme.Size("BottomBarHeight", 64)});
    panel->Slideshow = BuildSlideshow(*content);

    // The 232 is the lower edge of the slideshow's box and must change together with it.
    auto* tiles = kit::Box(*content, "ContentParent", {0, 0}, {1, 1}, {spacing, 232 + spacing}, {-spacing, 0});
    // Two cells and three gaps add up to 390: with a spacing of 12 a cell is (390 - 36) / 2 = 177
    // wide.
    engine::ui::Grid(*tiles, {(390 - 3 * spacing) / 2, 150}, 2, {spacing, spacing});
    panel->ContentParent = tiles;

    const auto& section = PanelSettings::Section("HomePanel");
    panel->ContentItemTemplateName = PanelSettings::Text(section, "ContentItemTemplateName", "ContentItem");
    panel->ContentItemDataList = ConfiguredTiles(section);
    return root;
}
