/*
 * Drives the title bar and side menu, and turns menu entries into screen changes. The navigation
 * actions request the new screen first and then close the menu with an empty action, while Logout
 * hands its work to CloseMenuThen to run after the slide. A missing title, menu or shop panel
 * skips just that step.
 */
#include "app/Panels/TopPanel.h"

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Panels/HomePanel.h"
#include "app/Panels/MoreDetailPanel.h"
#include "app/Panels/ShopPanel.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

void ShowShop(const std::string& category) {
    auto* gui = GuiManager::Instance();
    gui->ShowPanelOnly("Shop Panel", true, nullptr);
    if (auto* shop = gui->GetPanel<ShopPanel>()) shop->SetCategory(category);
}

} // namespace

void TopPanel::Initialize() {
    if (auto* home = GuiManager::Instance()->GetPanel<HomePanel>()) home->TopPanel = this;
    if (auto* menu = MoreDetailPanel.Get()) menu->Initialize();
    BasePanel::Initialize();
}

void TopPanel::SetCurrentStateText(const std::string& text) {
    if (auto* title = CurrentStateText.Get()) title->SetText(text);
}

void TopPanel::ToggleMoreDetailPanel() {
    if (auto* menu = MoreDetailPanel.Get()) menu->Toggle(nullptr);
}

bool TopPanel::IsMenuOpen() const {
    auto* menu = MoreDetailPanel.Get();
    return menu && menu->IsActive;
}

void TopPanel::CloseMenuThen(std::function<void()> action) {
    auto* menu = MoreDetailPanel.Get();
    if (menu && menu->IsActive) {
        // The open menu takes over the action, so returning here keeps it from also running below.
        menu->Toggle(std::move(action));
        return;
    }
    // Navigation passes nullptr, which arrives as an empty function; calling that would throw
    // std::bad_function_call.
    if (action) action();
}

void TopPanel::ShowShopPanel(const std::string& category) {
    ShowShop(category);
    CloseMenuThen(nullptr);
}

void TopPanel::ShowShopSearch(const std::string& argument) {
    // ShowSearch brings up the panel itself, so no ShowPanelOnly call comes first.
    if (auto* shop = GuiManager::Instance()->GetPanel<ShopPanel>()) shop->ShowSearch(argument);
    CloseMenuThen(nullptr);
}

void TopPanel::ShowWishlistPanel() {
    ShowShop("Wishlist");
    CloseMenuThen(nullptr);
}

void TopPanel::ShowOrder() {
    GuiManager::Instance()->ShowPanelOnly("Order Panel", true, nullptr);
    CloseMenuThen(nullptr);
}

void TopPanel::ShowMessenger() {
    GuiManager::Instance()->ShowPanelOnly("Chat Panel", true, nullptr);
    CloseMenuThen(nullptr);
}

void TopPanel::ShowContact() {
    GuiManager::Instance()->ShowPanelOnly("Contact Panel", true, nullptr);
    CloseMenuThen(nullptr);
}

void TopPanel::Logout() {
    // Captures nothing and finds the manager when it runs, so it holds no pointer to this panel
    // during the slide.
    CloseMenuThen([] {
        if (auto* auth = FirebaseAuthenticationManager::Instance()) auth->Logout();
    });
}
