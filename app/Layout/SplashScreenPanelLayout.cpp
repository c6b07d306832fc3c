// The splash screen: the shop's name on its colour.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/SplashScreenPanel.h"

// Fills the parent with the primary colour and centres the name on it.
engine::Object* BuildSplashScreenPanel(engine::Object& parent) {
    auto* root = kit::Stretch(parent, "SplashScreenPanel");
    kit::Fill(*root, "Primary");
    // Both anchors sit at half height, so the offsets make a strip 60 high around the middle.
    auto* title = kit::Box(*root, "Title", {0, 0.5f}, {1, 0.5f}, {0, -30}, {0, 30});
    kit::Label(*title, "Text", "Dunmarel", 40, "OnPrimary", engine::HorizontalAlign::Center, true);
    root->AddComponent<SplashScreenPanel>();
    return root;
}
