#include "app/Layout/Theme.h"

#include <set>
#include <stdexcept>

#include "engine/log/Debug.h"

namespace {
// Built on first use from an empty section, so Current() works before any settings are applied.
Theme& CurrentTheme() {
    static Theme theme = Theme::FromJson(nlohmann::ordered_json::object());
    return theme;
}
} // namespace

engine::Color Theme::Color(std::string_view name) const {
    auto it = Palette.find(name);
    if (it != Palette.end()) return it->second;
    static std::set<std::string, std::less<>> reported;
    if (reported.insert(std::string(name)).second) engine::Debug::LogError("The theme has no colour named " + std::string(name));
    return {1, 0, 1, 1};
}

float Theme::Size(std::string_view name, float fallback) const {
    auto it = Sizes.find(name);
    return it == Sizes.end() ? fallback : it->second;
}

Theme Theme::FromJson(const nlohmann::ordered_json& section) {
    Theme theme;
    // Defaults keep every template drawable when the settings say nothing.
    const std::pair<const char*, const char*> defaults[] = {
        {"Background", "#F7F3EE"}, {"Surface", "#FFFFFF"},   {"Primary", "#7B4B2A"}, {"OnPrimary", "#FFFFFF"},
        {"Text", "#2B2320"},       {"MutedText", "#8C817A"}, {"Error", "#C62828"},   {"Placeholder", "#A39A94"},
        {"Cover", "#1E1712"},      {"Busy", "#00000088"},    {"Line", "#E4DCD3"},    {"Accent", "#D9822B"},
        {"Success", "#2E7D32"},   {"SecondaryText", "#6B615B"},
        {"Highlight", "#F1E6DC"}, {"Shadow", "#00000040"},
    };
    for (auto& [name, hex] : defaults) theme.Palette[name] = *engine::Color::Parse(hex);
    if (auto it = section.find("Palette"); it != section.end() && it->is_object()) {
        for (auto c = it->begin(); c != it->end(); ++c) {
            auto parsed = c->is_string() ? engine::Color::Parse(c->get<std::string>()) : std::nullopt;
            if (!parsed) throw std::invalid_argument(c.key());
            theme.Palette[c.key()] = *parsed;
        }
    }
    if (auto it = section.find("Sizes"); it != section.end() && it->is_object())
        for (auto s = it->begin(); s != it->end(); ++s)
            if (s->is_number()) theme.Sizes[s.key()] = s->get<float>();
    theme.FontFile = section.value("Font", std::string("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"));
    theme.BoldFontFile = section.value("BoldFont", std::string("/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"));
    return theme;
}

const Theme& Theme::Current() { return CurrentTheme(); }
// Assigns into the same object: references from Current() stay valid and see the new values.
void Theme::SetCurrent(Theme theme) { CurrentTheme() = std::move(theme); }
