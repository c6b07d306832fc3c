// The top bar: the title of the shown screen.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/TopPanel.h"

engine::Object* BuildTopPanel(engine::Object& parent) {
    auto* root = kit::Band(parent, "TopPanel", Theme::Current().Size("TopBarHeight", 56));
    kit::Fill(*root, "Primary");
    kit::Label(*root, "TitleText", "Dunmarel", 18, "OnPrimary", engine::HorizontalAlign::Center, true);
    root->AddComponent<TopPanel>();
    return root;
}
