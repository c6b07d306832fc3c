// The contact screen between the two bars: a card with the shop's greeting
// and one line per contact detail (settings section "ContactPanel":
// "Greeting" and "ContactList" of {"Label", "Value"}), one under the other.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Layout/PanelSettings.h"
#include "app/Panels/ContactPanel.h"
#include "engine/layout/LayoutElement.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Image.h"

// Builds the card from the theme and the settings section, copying texts, colours and sizes into
// the widgets as it goes. With no contact entries the card holds the greeting alone.
engine::Object* BuildContactPanel(engine::Object& parent) {
    const auto& theme = Theme::Current();
    const float spacing = theme.Size("Spacing", 12);
    auto* root = kit::Stretch(parent, "ContactPanel");
    kit::Fill(*root, "Background");
    root->AddComponent<ContactPanel>();
    // The spacing is added to both bars' heights. With the defaults the insets are 56 + 12 = 68
    // above and 64 + 12 = 76 below, so a parent 800 high leaves 656 for the content.
    auto* content = kit::Box(*root, "Content", {0, 0}, {1, 1}, {spacing, theme.Size("TopBarHeight", 56) + spacing},
                             {-spacing, -theme.Size("BottomBarHeight", 64) - spacing});

    engine::ui::MaxWidth(*content, theme.Size("PageMaxWidth", 760));
    // The card is as tall as its lines; on a low window it scrolls.
    engine::ui::VerticalGroup(*content, 0);
    engine::ui::ScrollItself(*content);

    const auto& section = PanelSettings::Section("ContactPanel");
    auto* card = content->CreateChild("Card");
    // The card's picture does not take the pointer, which leaves a drag on it to the scrolling
    // content behind.
    kit::Fill(*card, "Surface", 14)->RaycastTarget = false;
    engine::ui::VerticalGroup(*card, 4, {16, 16, 16, 16})->SetChildForceExpand(true, false);

    auto* greeting = kit::Label(*card, "GreetingText", PanelSettings::Text(section, "Greeting", ""), 16, "Text",
                                engine::HorizontalAlign::Left, true);
    greeting->SetWrap(true);
    // Gives the greeting a height of 48 and no width of its own; the card's group stretches its
    // children across.
    engine::ui::Element(*greeting->GetObject(), -1, 48);
    for (const auto* entry : PanelSettings::Entries(section, "ContactList")) {
        const std::string label = PanelSettings::Text(*entry, "Label", "");
        // An entry without a label still gets a row. Only the object's name falls back to
        // "Contact"; the visible label stays empty.
        auto* row = card->CreateChild(label.empty() ? std::string("Contact") : label);
        // Each row is 44 high: the label takes 0 to 18, the value 18 to 40, and 4 stay free. With
        // the group's spacing of 4, a value ends 8 above the next label.
        engine::ui::Element(*row, -1, 44);
        auto* name = kit::Box(*row, "Label", {0, 0}, {1, 0}, {0, 0}, {0, 18});
        auto* nameText = name->AddComponent<engine::Text>();
        nameText->SetText(label);
        nameText->SetFontSize(12);
        nameText->SetColor(theme.Color("MutedText"));
        nameText->SetAlignment(engine::HorizontalAlign::Left, engine::VerticalAlign::Middle);
        auto* value = kit::Box(*row, "Value", {0, 0}, {1, 0}, {0, 18}, {0, 40});
        auto* valueText = value->AddComponent<engine::Text>();
        valueText->SetText(PanelSettings::Text(*entry, "Value", ""));
        valueText->SetFontSize(16);
        valueText->SetColor(theme.Color("Text"));
        valueText->SetAlignment(engine::HorizontalAlign::Left, engine::VerticalAlign::Middle);
    }
    return root;
}
