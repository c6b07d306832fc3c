/*
 * Keeps a single process-wide map from action names to functions. Code registers under a name, and
 * configured entries reach the function through Invoke with one string argument.
 */
#include "app/Layout/ActionTable.h"

#include "app/Managers/GuiManager.h"
#include "engine/log/Debug.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {
// The map is created on first use, so registering works however early it happens. The transparent
// comparison lets find take a string_view without building a string.
std::map<std::string, ActionTable::Action, std::less<>>& Actions() {
    static std::map<std::string, ActionTable::Action, std::less<>> actions;
    return actions;
}
} // namespace

// A name registered again replaces the earlier action.
void ActionTable::Register(std::string name, Action action) { Actions()[std::move(name)] = std::move(action); }

bool ActionTable::Contains(std::string_view name) { return Actions().find(name) != Actions().end(); }

bool ActionTable::Invoke(std::string_view name, const std::string& argument) {
    auto it = Actions().find(name);
    if (it == Actions().end()) {
        engine::Debug::LogError("No action is named " + std::string(name));
        return false;
    }
    it->second(argument);
    return true;
}

std::vector<std::string> ActionTable::Names() {
    std::vector<std::string> names;
    for (auto& [name, action] : Actions()) names.push_back(name);
    return names;
}

void ActionTable::RegisterBuiltIns() {
    Register("GuiManager.ShowPanelOnly", [](const std::string& panel) { GuiManager::Instance()->ShowPanelOnly(panel, true, nullptr); });
    // Only the exact text "true" passes true; "True" or an empty argument passes false.
    Register("GuiManager.ShowBusyPanel", [](const std::string& value) { GuiManager::ShowBusyPanel(value == "true"); });
}
