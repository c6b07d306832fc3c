// One button of the bottom bar: its icon, its label below, and a counter at
// the icon's upper right.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/layout/LayoutElement.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"

engine::Object* BuildBottomPanelButton(engine::Object& parent) {
    auto* root = parent.CreateChild("BottomPanelButton");
    // Clear, but hit: the whole cell is the button.
    root->AddComponent<engine::Image>()->SetColor(engine::Color::Clear());
    root->AddComponent<engine::Button>();
    engine::ui::Element(*root, -1, -1, 1, 1);
    auto* area = root->CreateChild("IconArea");
    area->Rect().SetFixed({0.5f, 0}, {0, 9}, {26, 26});
    auto* icon = engine::ui::Image(*area, "Icon");
    icon->RaycastTarget = false;
    engine::ui::Aspect(*icon->GetObject(), engine::AspectRatioFitter::AspectMode::FitInParent, 1);
    auto* label = kit::Box(*root, "Text", {0, 1}, {1, 1}, {2, -24}, {-2, -6});
    auto* text = label->AddComponent<engine::Text>();
    text->SetFontSize(12);
    text->SetColor(Theme::Current().Color("SecondaryText"));
    text->SetAlignment(engine::HorizontalAlign::Center, engine::VerticalAlign::Middle);
    text->SetWrap(false);
    // The badge and its number are one object, hidden while the number is empty.
    auto* counter = root->CreateChild("Counter");
    counter->Rect().SetFixed({0.5f, 0}, {24, 8}, {22, 16});
    auto* badge = kit::Label(*counter, "CounterText", "", 10, "OnPrimary", engine::HorizontalAlign::Center, true);
    kit::Fill(*badge->GetObject(), "Accent", 8)->RaycastTarget = false;
    return root;
}
