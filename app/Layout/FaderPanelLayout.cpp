// The fade cover: one full-screen picture whose alpha the fade changes; it
// takes the pointer, so nothing beneath it can be used during a fade.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/FaderPanel.h"

engine::Object* BuildFaderPanel(engine::Object& parent) {
    auto* root = kit::Stretch(parent, "FaderPanel");
    kit::Fill(*root, "Cover");
    root->AddComponent<FaderPanel>();
    return root;
}
