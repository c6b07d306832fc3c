// The home screen between the two bars (tiles and slideshow come with the catalogue).

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/HomePanel.h"

engine::Object* BuildHomePanel(engine::Object& parent) {
    const auto& theme = Theme::Current();
    auto* root = kit::Box(parent, "HomePanel", {0, 0}, {1, 1}, {0, theme.Size("TopBarHeight", 56)}, {0, -theme.Size("BottomBarHeight", 64)});
    kit::Fill(*root, "Background");
    root->AddComponent<HomePanel>();
    return root;
}
