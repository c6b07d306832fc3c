#pragma once
// The top bar of the signed-in screens: the title of the shown screen, the
// button that opens the side menu, and the side menu itself. Its menu actions
// are bound to the menu entries in the settings (named actions
// "TopPanel.ShowShopPanel" and so on).

#include <string>

#include "app/Panels/BasePanel.h"

class MoreDetailPanel;
namespace engine {
class Text;
}

class TopPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(TopPanel)

    engine::Ref<engine::Text> CurrentStateText;
    engine::Ref<::MoreDetailPanel> MoreDetailPanel;

    // Registers as the home screen's top bar, initialises the side menu, then hides.
    void Initialize() override;
    void SetCurrentStateText(const std::string& text);
    // Opens or closes the side menu, with nothing to do after the slide.
    void ToggleMoreDetailPanel();
    bool IsMenuOpen() const;

    // --- menu actions ---
    void ShowShopPanel(const std::string& category);
    // The shop panel on a search (ShopPanel::ShowSearch).
    void ShowShopSearch(const std::string& argument);
    void ShowWishlistPanel();
    void ShowOrder();
    void ShowMessenger();
    void ShowContact();
    // Closes the menu and signs out once its slide has ended.
    void Logout();

private:
    // Closes the menu when it is open; then runs action once the slide has
    // ended (at once when the menu was closed already).
    void CloseMenuThen(std::function<void()> action);
};
