// The top bar: the menu button, the title of the shown screen, and the side
// menu that slides in from the left between the two bars (its entries come
// from the settings section "MoreDetailPanel"), over a dimmed cover that
// closes it. The bottom bar stays usable while the menu is open.

#include "app/Layout/CatalogueIcons.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Layout/PanelSettings.h"
#include "app/Panels/MoreDetailPanel.h"
#include "app/Panels/TopPanel.h"
#include "engine/anim/Animator.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"

namespace {

constexpr float MenuWidth = 280;

std::vector<std::shared_ptr<MoreDetailItem>> ConfiguredEntries() {
    std::vector<std::shared_ptr<MoreDetailItem>> entries;
    for (const auto* entry : PanelSettings::Entries(PanelSettings::Section("MoreDetailPanel"), "MoreDetailItemList")) {
        auto item = std::make_shared<MoreDetailItem>();
        item->ItemName = PanelSettings::Text(*entry, "ItemName", item->ItemName);
        item->IsCounter = PanelSettings::Flag(*entry, "IsCounter", false);
        PanelSettings::BindActions(*entry, "OnClickEvent", item->OnClickEvent);
        entries.push_back(std::move(item));
    }
    return entries;
}

// The slides move the menu between just left of the screen and its place.
engine::AnimationClip Slide(const char* name, float left, float top, float bottom) {
    engine::AnimationClip clip;
    clip.Name = name;
    clip.Duration = 0.25;
    clip.ToRect = engine::RectPose{{left, top}, {left + MenuWidth, -bottom}};
    clip.Ease = engine::Easing::EaseOut;
    return clip;
}

} // namespace

engine::Object* BuildTopPanel(engine::Object& parent) {
    const auto& theme = Theme::Current();
    const float barHeight = theme.Size("TopBarHeight", 56);
    const float bottomBarHeight = theme.Size("BottomBarHeight", 64);
    auto* root = kit::Stretch(parent, "TopPanel");
    auto* top = root->AddComponent<TopPanel>();

    auto* bar = kit::Band(*root, "Bar", barHeight);
    kit::Fill(*bar, "Primary");
    auto* toggle = engine::ui::IconButton(*bar, "ToggleMoreDetailPanelButton", CatalogueIcons::Get("menu"));
    toggle->GetObject()->Rect().SetFixed({0, 0.5f}, {10, 0}, {36, 36});
    toggle->GetObject()->GetComponent<engine::Image>()->SetColor(theme.Color("OnPrimary"));
    engine::Ref<TopPanel> self(top);
    toggle->OnClick.AddListener([self] {
        if (auto* panel = self.Get()) panel->ToggleMoreDetailPanel();
    });
    auto* titleBox = kit::Box(*bar, "Title", {0, 0}, {1, 1}, {56, 0}, {-56, 0});
    top->CurrentStateText = kit::Label(*titleBox, "CurrentStateText", "HOME", 18, "OnPrimary", engine::HorizontalAlign::Center, true);

    // Below the menu: a dim cover over the screen that closes the menu.
    auto* hide = kit::Box(*root, "HideButton", {0, 0}, {1, 1}, {0, barHeight}, {0, -bottomBarHeight});
    hide->AddComponent<engine::Image>()->SetColor(engine::Color{0, 0, 0, 0.35f});
    auto* hideButton = hide->AddComponent<engine::Button>();
    hideButton->TabStop = false; // the back key closes the menu for the keyboard
    hideButton->OnClick.AddListener([self] {
        if (auto* panel = self.Get()) panel->ToggleMoreDetailPanel();
    });
    hide->SetActive(false);

    auto* menuObject = kit::Box(*root, "MoreDetailPanel", {0, 0}, {0, 1}, {-MenuWidth, barHeight}, {0, -bottomBarHeight});
    kit::Fill(*menuObject, "Surface");
    // The list scrolls inside the menu, never over the bottom bar.
    menuObject->AddComponent<engine::RectMask>();
    auto* animator = menuObject->AddComponent<engine::Animator>();
    animator->AddClip(Slide("Slide In", 0, barHeight, bottomBarHeight));
    animator->AddClip(Slide("Slide Out", -MenuWidth, barHeight, bottomBarHeight));
    auto* header = kit::Band(*menuObject, "Header", 72);
    kit::Fill(*header, "Background");
    auto* headerText = kit::Box(*header, "Title", {0, 0}, {1, 1}, {20, 0}, {-20, 0});
    kit::Label(*headerText, "Text", "Dunmarel", 22, "Primary", engine::HorizontalAlign::Left, true);
    auto* list = kit::Box(*menuObject, "MoreDetailButtonParent", {0, 0}, {1, 1}, {0, 80}, {0, 0});
    auto* group = engine::ui::VerticalGroup(*list, 0);
    group->SetChildControlSize(true, true);
    group->SetChildForceExpand(true, false);
    // Entries keep their height; on a low window the list scrolls.
    engine::ui::ScrollItself(*list);

    auto* menu = menuObject->AddComponent<MoreDetailPanel>();
    menu->Animator = animator;
    menu->MoreDetailButtonParent = list;
    menu->HideButton = hideButton;
    menu->MoreDetailItemList = ConfiguredEntries();
    top->MoreDetailPanel = menu;
    return root;
}
