// The busy overlay: a dimmed cover over everything with a card that says the
// app is waiting.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Items/BusySpinner.h"
#include "app/Panels/BusyPanel.h"

engine::Object* BuildBusyPanel(engine::Object& parent) {
    auto* root = kit::Stretch(parent, "BusyPanel");
    kit::Fill(*root, "Busy");
    auto* card = kit::Box(*root, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {-70, -45}, {70, 45});
    kit::Fill(*card, "Surface", 14);
    auto* spinner = kit::Box(*card, "Spinner", {0.5f, 0}, {0.5f, 0}, {-16, 12}, {16, 44});
    spinner->AddComponent<BusySpinner>()->DotColor = Theme::Current().Color("Primary");
    auto* text = kit::Box(*card, "Caption", {0, 1}, {1, 1}, {0, -38}, {0, -8});
    kit::Label(*text, "Text", "Please wait", 14, "MutedText");
    root->AddComponent<BusyPanel>();
    return root;
}
