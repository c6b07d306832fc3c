#pragma once
// The configured values of panels: the sections of the settings file named
// after the class that holds them ("MoreDetailPanel", "BottomPanel",
// "HomePanel", ...) with their entries, colours and template names. The
// templates read them when they build a panel, the way a scene file gives a
// placed object its values, and bind the entries' listeners to named actions
// of the ActionTable:
//   "OnClickEvent": [{"Action": "TopPanel.ShowShopPanel", "Argument": "Male"}]
// A value of the wrong kind is logged and its default kept; the panel is
// built anyway.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Texture.h"
#include "engine/events/ListenerList.h"
#include "engine/widgets/Color.h"

class PanelSettings {
public:
    using Json = nlohmann::ordered_json;

    // The settings of this run (the whole file); dropped when the run ends.
    static void SetForRun(const Json& root);
    // The section of that class; an empty object when there is none.
    static const Json& Section(std::string_view className);

    static std::string Text(const Json& entry, std::string_view key, std::string fallback);
    static bool Flag(const Json& entry, std::string_view key, bool fallback);
    // "#RRGGBB", "#RRGGBBAA" or the name of a theme colour.
    static engine::Color Colour(const Json& entry, std::string_view key, engine::Color fallback);
    // The picture of that name in the sprite list, else the built-in icon of
    // that name; nothing when the entry names none.
    static engine::Sprite Picture(const Json& entry, std::string_view key);
    // The objects of the list under key, in order.
    static std::vector<const Json*> Entries(const Json& section, std::string_view key);
    // Adds one listener per {"Action", "Argument"} of the list under key; a
    // listener runs the named action when the list is invoked.
    static void BindActions(const Json& entry, std::string_view key, engine::ListenerList<>& listeners);
};
