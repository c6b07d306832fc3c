// The bottom bar (its buttons come from the settings with the catalogue screens).

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/BottomPanel.h"

engine::Object* BuildBottomPanel(engine::Object& parent) {
    auto* root = kit::Band(parent, "BottomPanel", -Theme::Current().Size("BottomBarHeight", 64));
    kit::Fill(*root, "Surface");
    root->AddComponent<BottomPanel>();
    return root;
}
