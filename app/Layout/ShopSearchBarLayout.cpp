/*
 * Builds the search field and a hidden no-match line inside a panel's content, and stores both on
 * the panel. Each change of the text goes straight to the panel's SetSearch. The caller uses the
 * returned height to place what follows: with top 48 the tiles start at 48 + 52 = 100.
 */
#include "app/Layout/LayoutKit.h"
#include "app/Layout/PanelSettings.h"
#include "app/Layout/ShopSearchBar.h"
#include "app/Panels/ShopPanel.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"

float BuildShopSearchBar(engine::Object& content, ShopPanel& panel, float top) {
    constexpr float band = 52;
    const auto& theme = Theme::Current();
    const auto& settings = PanelSettings::Section("ShopPanel");
    auto* bar = kit::Box(content, "SearchBar", {0, 0}, {1, 0}, {16, top}, {-16, top + band});
    // In line with the title and the first column of tiles on a wide window.
    engine::ui::MaxWidth(*bar, theme.Size("ContentMaxWidth", 1200) - 32);
    auto* input = engine::ui::Input(*bar, "SearchInputField", PanelSettings::Text(settings, "SearchPlaceholder", "Cari barang"));
    // Margins of 4 above and 8 below leave the field 40 of the band's 52.
    engine::ui::Place(*input->GetObject()).Stretch(0, 4, 0, 8);
    if (auto* background = input->GetObject()->GetComponent<engine::Image>()) {
        background->SetColor(theme.Color("Surface"));
        background->SetCornerRadius(theme.Size("ButtonRadius", 10));
    }
    input->Placeholder()->SetColor(theme.Color("Placeholder"));
    input->TextComponent()->SetColor(theme.Color("Text"));
    // The listener checks this Ref on each change, so typing does nothing once the panel is gone.
    engine::Ref<ShopPanel> self(&panel);
    input->OnValueChanged.AddListener([self](const std::string& text) {
        if (auto* p = self.Get()) p->SetSearch(text);
    });
    panel.SearchInputField = input;

    // The line isn't counted in the returned height: with top 48 it spans 116 to 164, over the
    // area of the tiles, so it is hidden below.
    auto* line = kit::Box(content, "NoMatch", {0, 0}, {1, 0}, {16, top + band + 16}, {-16, top + band + 64});
    auto* text = kit::Label(*line, "NoMatchText", PanelSettings::Text(settings, "NoMatchText", "Tidak ada barang yang cocok"), 15, "MutedText",
                            engine::HorizontalAlign::Center, false);
    panel.NoMatchText = text;
    text->GetObject()->SetActive(false);
    // The panel's own title is the fallback, so a missing setting leaves it as it was.
    panel.EverythingTitle = PanelSettings::Text(settings, "EverythingTitle", panel.EverythingTitle);
    return band;
}
