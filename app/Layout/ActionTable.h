#pragma once
// Named actions that configured entries (menu entries, tiles, bottom buttons)
// bind to, the way persistent listeners of an engine scene work:
//   {"Label": "Shop", "Action": "GuiManager.ShowPanelOnly", "Argument": "Shop Panel"}

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class ActionTable {
public:
    using Action = std::function<void(const std::string& argument)>;

    static void Register(std::string name, Action action);
    static bool Contains(std::string_view name);
    // Runs the action; false (and a logged error) when no action has that name.
    static bool Invoke(std::string_view name, const std::string& argument);
    static std::vector<std::string> Names();
    // The actions every run has (showing panels and the busy overlay).
    static void RegisterBuiltIns();
};

// A configured entry bound to an action.
struct ConfiguredEntry {
    std::string Label;
    std::string Action;
    std::string Argument;
    std::string Icon;
};
