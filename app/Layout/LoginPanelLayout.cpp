// The sign-in screen. Its form comes with the accounts screens; for now it
// shows the shop's name and the greeting.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/LoginPanel.h"

engine::Object* BuildLoginPanel(engine::Object& parent) {
    auto* root = kit::Stretch(parent, "LoginPanel");
    kit::Fill(*root, "Background");
    auto* title = kit::Box(*root, "Title", {0, 0.18f}, {1, 0.18f}, {0, -24}, {0, 24});
    kit::Label(*title, "Text", "Dunmarel", 34, "Primary", engine::HorizontalAlign::Center, true);
    auto* greeting = kit::Box(*root, "Greeting", {0, 0.18f}, {1, 0.18f}, {0, 28}, {0, 52});
    kit::Label(*greeting, "Text", "Sign in to your account", 15, "MutedText");
    root->AddComponent<LoginPanel>();
    return root;
}
