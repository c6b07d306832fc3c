// A home tile: a large picture above its title on a rounded card.

#include "app/Items/ContentItem.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"

// The card is the button's target graphic, and a click reaches the ContentItem through a Ref that
// is looked up at each press, so a press that finds no tile does nothing.
engine::Object* BuildContentItem(engine::Object& parent) {
    const auto& theme = Theme::Current();
    auto* root = parent.CreateChild("ContentItem");
    auto* card = kit::Fill(*root, "Surface", theme.Size("ButtonRadius", 10));
    auto* button = root->AddComponent<engine::Button>();
    button->SetTargetGraphic(card);
    auto* item = root->AddComponent<ContentItem>();
    engine::Ref<ContentItem> self(item);
    button->OnClick.AddListener([self] {
        if (auto* tile = self.Get()) tile->InteractEvent();
    });
    // The area ends 44 above the tile's foot and the title box spans 42 to 8 above it, which
    // leaves 2 between picture and title.
    auto* area = kit::Box(*root, "IconArea", {0, 0}, {1, 1}, {16, 16}, {-16, -44});
    auto* icon = engine::ui::Image(*area, "IconImage", nullptr, theme.Color("Primary"));
    // The picture lies over the card, so it must let presses through to it.
    icon->RaycastTarget = false;
    engine::ui::Aspect(*icon->GetObject(), engine::AspectRatioFitter::AspectMode::FitInParent, 1);
    auto* title = kit::Box(*root, "Title", {0, 1}, {1, 1}, {8, -42}, {-8, -8});
    item->IconImage = icon;
    item->TitleText = kit::Label(*title, "TitleText", "", 16, "Text", engine::HorizontalAlign::Center, true);
    return root;
}
