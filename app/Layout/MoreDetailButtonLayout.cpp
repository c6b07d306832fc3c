// One entry of the side menu: its label and, on the right, a counter.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "engine/layout/LayoutElement.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"

engine::Object* BuildMoreDetailButton(engine::Object& parent) {
    auto* root = parent.CreateChild("MoreDetailButton");
    auto* background = kit::Fill(*root, "Surface");
    root->AddComponent<engine::Button>()->SetTargetGraphic(background);
    engine::ui::Element(*root, -1, 52);
    auto* label = kit::Box(*root, "Text", {0, 0}, {1, 1}, {24, 0}, {-64, 0});
    auto* text = label->AddComponent<engine::Text>();
    text->SetFontSize(16);
    text->SetColor(Theme::Current().Color("Text"));
    text->SetAlignment(engine::HorizontalAlign::Left, engine::VerticalAlign::Middle);
    text->SetWrap(false);
    // The badge and its number are one object, hidden while the number is empty.
    auto* counter = root->CreateChild("Counter");
    counter->Rect().SetFixed({1, 0.5f}, {-20, 0}, {32, 22});
    auto* badge = kit::Label(*counter, "CounterText", "", 12, "OnPrimary", engine::HorizontalAlign::Center, true);
    kit::Fill(*badge->GetObject(), "Accent", 11)->RaycastTarget = false;
    auto* line = kit::Box(*root, "Line", {0, 1}, {1, 1}, {20, -1}, {0, 0});
    kit::Fill(*line, "Line")->RaycastTarget = false;
    return root;
}
