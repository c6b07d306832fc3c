// The bottom bar: a row of equally wide buttons (from the settings section
// "BottomPanel") along the bottom edge.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Layout/PanelSettings.h"
#include "app/Panels/BottomPanel.h"
#include "engine/layout/LayoutElement.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Image.h"

namespace {

// Makes one detail for each entry of "ButtonList", in the order Entries returns them. The
// fallbacks given here are an empty text for both names and false for the counter flag.
std::vector<std::shared_ptr<BottomPanelButtonDetail>> ConfiguredButtons() {
    std::vector<std::shared_ptr<BottomPanelButtonDetail>> buttons;
    for (const auto* entry : PanelSettings::Entries(PanelSettings::Section("BottomPanel"), "ButtonList")) {
        auto detail = std::make_shared<BottomPanelButtonDetail>();
        detail->MenuName = PanelSettings::Text(*entry, "MenuName", "");
        detail->PanelName = PanelSettings::Text(*entry, "PanelName", "");
        detail->IconSprite = PanelSettings::Picture(*entry, "IconSprite");
        detail->IsCounter = PanelSettings::Flag(*entry, "IsCounter", false);
        // Fills the detail's event in place, so this has to come before the detail is moved into
        // the list, which leaves the local pointer empty.
        PanelSettings::BindActions(*entry, "OnClickEvent", detail->OnClickEvent);
        buttons.push_back(std::move(detail));
    }
    return buttons;
}

} // namespace

engine::Object* BuildBottomPanel(engine::Object& parent) {
    const auto& theme = Theme::Current();
    auto* root = kit::Stretch(parent, "BottomPanel");
    // The negated height puts the band at the bottom edge; 64 is used when the theme has no size
    // of that name.
    auto* bar = kit::Band(*root, "ButtonParent", -theme.Size("BottomBarHeight", 64));
    kit::Fill(*bar, "Surface");
    auto* line = kit::Box(*bar, "Line", {0, 0}, {1, 0}, {0, 0}, {0, 1});
    kit::Fill(*line, "Line")->RaycastTarget = false;
    // The line is a child of the bar, whose children the horizontal group below arranges. Without
    // this it would be laid out as one more cell beside the buttons.
    engine::ui::Element(*line, -1, -1)->SetIgnoreLayout(true);
    auto* group = engine::ui::HorizontalGroup(*bar, 0);
    group->SetChildControlSize(true, true);
    group->SetChildForceExpand(true, true);

    auto* panel = root->AddComponent<BottomPanel>();
    panel->ButtonParent = bar;
    const auto& section = PanelSettings::Section("BottomPanel");
    // The section's colour comes first and the theme's is the fallback, so the bar follows the
    // theme until the settings say otherwise.
    panel->DefaultButtonColor = PanelSettings::Colour(section, "DefaultButtonColor", theme.Color("MutedText"));
    panel->SelectedButtonColor = PanelSettings::Colour(section, "SelectedButtonColor", theme.Color("Primary"));
    panel->DefaultLabelColor = PanelSettings::Colour(section, "DefaultLabelColor", theme.Color("SecondaryText"));
    panel->ButtonList = ConfiguredButtons();
    return root;
}
