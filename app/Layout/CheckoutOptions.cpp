/*
 * Turns configured entries into dropdown options, one for each entry and in the same order. A
 * configured picture wins over a drawn badge, whose colour falls back to the theme's Primary. An
 * entry without text still yields an option, with an empty label.
 */
#include "app/Layout/CheckoutOptions.h"

#include "app/Layout/CatalogueIcons.h"
#include "app/Layout/CheckoutBadges.h"
#include "app/Layout/Theme.h"

std::vector<engine::DropdownOption> CheckoutOptions(const PanelSettings::Json& section, const char* key, const char* icon) {
    std::vector<engine::DropdownOption> options;
    for (const auto* entry : PanelSettings::Entries(section, key)) {
        engine::Sprite picture = PanelSettings::Picture(*entry, "Picture");
        if (!picture)
            picture = CheckoutBadges::Badge(PanelSettings::Colour(*entry, "Badge", Theme::Current().Color("Primary")),
                                            CatalogueIcons::Get(PanelSettings::Text(*entry, "Icon", icon)));
        options.push_back({PanelSettings::Text(*entry, "Text", ""), picture});
    }
    return options;
}
