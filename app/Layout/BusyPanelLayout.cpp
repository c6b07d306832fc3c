// The busy overlay: a dimmed cover over everything with a card that says the
// app is waiting.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/BusyPanel.h"

engine::Object* BuildBusyPanel(engine::Object& parent) {
    auto* root = kit::Stretch(parent, "BusyPanel");
    kit::Fill(*root, "Busy");
    auto* card = kit::Box(*root, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {-70, -45}, {70, 45});
    kit::Fill(*card, "Surface", 14);
    auto* spinner = kit::Box(*card, "Spinner", {0.5f, 0}, {0.5f, 0}, {-14, 14}, {14, 42});
    kit::Fill(*spinner, "Primary", 14);
    auto* text = kit::Box(*card, "Caption", {0, 1}, {1, 1}, {0, -38}, {0, -8});
    kit::Label(*text, "Text", "Please wait", 14, "MutedText");
    root->AddComponent<BusyPanel>();
    return root;
}
