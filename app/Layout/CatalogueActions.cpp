/*
 * Binds action names to panel methods. RegisterCatalogueActions hands ActionTable one closure per
 * name, and each closure finds its panel only when the action runs, so a panel need not exist yet
 * at registration. If the lookup fails, an error is logged and the action does nothing. The detail
 * screen takes another path: its argument is resolved to a catalogue item before the panel opens.
 */
#include "app/Layout/CatalogueActions.h"

#include "app/Layout/ActionTable.h"
#include "app/Managers/GuiManager.h"
#include "app/Panels/BottomPanel.h"
#include "app/Panels/HomePanel.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/ShopItemDetailPanel.h"
#include "app/Panels/ShopPanel.h"
#include "app/Panels/TopPanel.h"
#include "engine/log/Debug.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

template <class T>
T* Registered() {
    auto* gui = GuiManager::Instance();
    T* panel = gui ? gui->template GetPanel<T>() : nullptr;
    // A temporary T is built just to ask its class name, so T needs a default constructor.
    if (!panel) engine::Debug::LogError("[ActionTable] No registered panel is a " + T().ClassName());
    return panel;
}

template <class T>
void On(const char* name, void (T::*operation)()) {
    // The member pointer is captured by value, since the closure runs after this call has
    // returned. The action's argument is dropped here.
    ActionTable::Register(name, [operation](const std::string&) {
        if (auto* panel = Registered<T>()) (panel->*operation)();
    });
}

template <class T>
void On(const char* name, void (T::*operation)(const std::string&)) {
    ActionTable::Register(name, [operation](const std::string& argument) {
        if (auto* panel = Registered<T>()) (panel->*operation)(argument);
    });
}

} // namespace

void RegisterCatalogueActions() {
    On("TopPanel.ShowShopPanel", &TopPanel::ShowShopPanel);
    On("TopPanel.ShowShopSearch", &TopPanel::ShowShopSearch);
    On("TopPanel.ShowWishlistPanel", &TopPanel::ShowWishlistPanel);
    On("TopPanel.ShowOrder", &TopPanel::ShowOrder);
    On("TopPanel.ShowMessenger", &TopPanel::ShowMessenger);
    On("TopPanel.ShowContact", &TopPanel::ShowContact);
    On("TopPanel.Logout", &TopPanel::Logout);
    On("TopPanel.ToggleMoreDetailPanel", &TopPanel::ToggleMoreDetailPanel);
    On("BottomPanel.ShowPanel", &BottomPanel::ShowPanel);
    On("BottomPanel.ShowHotOffer", &BottomPanel::ShowHotOffer);
    On("HomePanel.ShowShopPanel", &HomePanel::ShowShopPanel);
    On("HomePanel.ShowWishlistPanel", &HomePanel::ShowWishlistPanel);
    On("HomePanel.ShowHotOfferPanel", &HomePanel::ShowHotOfferPanel);
    // The method belongs to the base class, so T would be deduced as ContentPanel and that type
    // looked up. Naming HomePanel keeps the lookup on the home screen.
    On<HomePanel>("HomePanel.ShowPanel", &ContentPanel::ShowPanel);
    On("ShopPanel.SetCategory", &ShopPanel::SetCategory);
    On("ShopPanel.ShowSearch", &ShopPanel::ShowSearch);
    // Written out by hand because Open takes an item, not the id that the action carries.
    ActionTable::Register("ShopItemDetailPanel.Show", [](const std::string& itemId) {
        auto item = FirebaseDatabaseManager::ShopItemDatabase().GetItemById(itemId);
        if (!item) {
            engine::Debug::LogError("[ActionTable] No catalogue item has the id " + itemId);
            return;
        }
        ShopItemDetailPanel::Open(item);
    });
}
