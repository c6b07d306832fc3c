/*
 * Reads typed values out of the run's settings tree and gives the caller's default when a value is
 * missing or of the wrong kind. SetForRun has to come before the panels are built, since until
 * then each section is empty. Templates fetch their class's section and pass it, or entries from
 * its lists, to the other readers, which look keys up through Value and report a wrong kind
 * through WrongKind. Sections and entries are handed out as references and pointers into the
 * stored tree, so they must not be kept beyond the next SetForRun.
 */
#include "app/Layout/PanelSettings.h"

#include "app/Layout/ActionTable.h"
#include "app/Layout/CatalogueIcons.h"
#include "app/Layout/Theme.h"
#include "app/Managers/GuiManager.h"
#include "engine/core/RunLocal.h"
#include "engine/log/Debug.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

PanelSettings::Json& RunSettings() {
    static engine::RunLocal<PanelSettings::Json> root([] { return PanelSettings::Json::object(); });
    return root.Get();
}

// Gives null for a missing key, a JSON null and an entry that is no object. Callers take all three
// as "not set" and use the default without logging.
const PanelSettings::Json* Value(const PanelSettings::Json& entry, std::string_view key) {
    if (!entry.is_object()) return nullptr;
    auto it = entry.find(key);
    return it == entry.end() || it->is_null() ? nullptr : &*it;
}

void WrongKind(std::string_view key, const char* expected) {
    engine::Debug::LogError("[PanelSettings] \"" + std::string(key) + "\" must be " + expected + "; its default is kept");
}

} // namespace

// A root that is no object is stored as an empty one, so lookups then end in defaults.
void PanelSettings::SetForRun(const Json& root) { RunSettings() = root.is_object() ? root : Json::object(); }

const PanelSettings::Json& PanelSettings::Section(std::string_view className) {
    // Static, because a reference to it is returned.
    static const Json empty = Json::object();
    const auto* section = Value(RunSettings(), className);
    if (!section) return empty;
    if (!section->is_object()) {
        WrongKind(className, "an object");
        return empty;
    }
    return *section;
}

std::string PanelSettings::Text(const Json& entry, std::string_view key, std::string fallback) {
    const auto* value = Value(entry, key);
    if (!value) return fallback;
    if (!value->is_string()) {
        WrongKind(key, "a text");
        return fallback;
    }
    return value->get<std::string>();
}

bool PanelSettings::Flag(const Json& entry, std::string_view key, bool fallback) {
    const auto* value = Value(entry, key);
    if (!value) return fallback;
    if (!value->is_boolean()) {
        WrongKind(key, "true or false");
        return fallback;
    }
    return value->get<bool>();
}

engine::Color PanelSettings::Colour(const Json& entry, std::string_view key, engine::Color fallback) {
    const auto* value = Value(entry, key);
    if (!value) return fallback;
    if (value->is_string()) {
        const auto text = value->get<std::string>();
        // The colour notation is tried before the palette, so a theme colour whose name parses as
        // a colour is not reached.
        if (auto parsed = engine::Color::Parse(text)) return *parsed;
        const auto& palette = Theme::Current().Palette;
        if (auto it = palette.find(text); it != palette.end()) return it->second;
    }
    WrongKind(key, "a colour (#RRGGBB, #RRGGBBAA or a theme colour's name)");
    return fallback;
}

engine::Sprite PanelSettings::Picture(const Json& entry, std::string_view key) {
    const std::string name = Text(entry, key, "");
    if (name.empty()) return nullptr;
    // The sprite list goes first, so a deployment's picture wins over the built-in icon of the
    // same name. Without a GuiManager only the built-in icons are tried.
    if (auto* gui = GuiManager::Instance())
        if (auto sprite = gui->GetSprite(name)) return sprite;
    if (auto icon = CatalogueIcons::Get(name)) return icon;
    engine::Debug::LogError("[PanelSettings] No picture is named " + name);
    return nullptr;
}

// The pointers refer into section, which must outlive them. Elements that are no objects are
// logged and left out, so an index here can differ from the one in the file.
std::vector<const PanelSettings::Json*> PanelSettings::Entries(const Json& section, std::string_view key) {
    std::vector<const Json*> entries;
    const auto* list = Value(section, key);
    if (!list) return entries;
    if (!list->is_array()) {
        WrongKind(key, "a list");
        return entries;
    }
    for (const auto& entry : *list) {
        if (entry.is_object()) entries.push_back(&entry);
        else WrongKind(key, "a list of objects");
    }
    return entries;
}

void PanelSettings::BindActions(const Json& entry, std::string_view key, engine::ListenerList<>& listeners) {
    for (const auto* binding : Entries(entry, key)) {
        std::string action = Text(*binding, "Action", "");
        if (action.empty()) {
            WrongKind("Action", "the name of an action");
            continue;
        }
        std::string argument = Text(*binding, "Argument", "");
        // The listener owns both texts, since it runs after the entry was read. The name is handed
        // to the ActionTable only at that point, so binding does not notice an unknown action.
        listeners.AddListener([action = std::move(action), argument = std::move(argument)] { ActionTable::Invoke(action, argument); });
    }
}
