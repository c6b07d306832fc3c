// The registration screen (its form comes with the accounts screens).

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/RegisterPanel.h"

engine::Object* BuildRegisterPanel(engine::Object& parent) {
    auto* root = kit::Stretch(parent, "RegisterPanel");
    kit::Fill(*root, "Background");
    auto* title = kit::Box(*root, "Title", {0, 0.12f}, {1, 0.12f}, {0, -20}, {0, 20});
    kit::Label(*title, "Text", "Create an account", 26, "Primary", engine::HorizontalAlign::Center, true);
    root->AddComponent<RegisterPanel>();
    return root;
}
