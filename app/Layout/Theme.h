#pragma once
// The look every template uses: palette, text sizes, spacing and corner radii,
// from the "Theme" section of the settings file.

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/widgets/Color.h"

struct Theme {
    std::map<std::string, engine::Color, std::less<>> Palette;
    std::map<std::string, float, std::less<>> Sizes; // text sizes, spacing, radii, bar heights
    std::string FontFile;
    std::string BoldFontFile;

    // A palette colour; magenta (and a logged error once) for an unknown name.
    engine::Color Color(std::string_view name) const;
    // A named size; the fallback when the theme has none.
    float Size(std::string_view name, float fallback) const;

    // Reads the "Theme" section; a malformed colour throws std::invalid_argument naming it.
    static Theme FromJson(const nlohmann::ordered_json& section);
    // The theme of this run (defaults until settings are applied).
    static const Theme& Current();
    static void SetCurrent(Theme theme);
};
