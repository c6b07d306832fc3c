/*
 * Keeps the bar's selected button in step with the screen in view. Initialize builds the buttons
 * from a template and lets FindScreens record in _screens, index for index with ButtonList, the
 * panels a button stands for. A click goes through ShowPanel to the GUI manager, while LateUpdate
 * compares the selection with the visible screens and moves it when another button's screen is up.
 * The cart badge is redrawn through OnUserCartChanged.
 */
#include "app/Panels/BottomPanel.h"

#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/HomePanel.h"
#include "app/Panels/ShopPanel.h"
#include "app/Panels/TopPanel.h"
#include "app/Records/Cart.h"
#include "engine/core/Object.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

std::weak_ptr<BottomPanelButtonDetail> BottomPanel::CurrentButton;

void BottomPanel::Initialize() {
    auto* gui = GuiManager::Instance();
    if (auto* home = gui->GetPanel<HomePanel>()) home->BottomPanel = this;
    // The selection belongs to this bar's buttons, not to a bar of an earlier run.
    CurrentButton.reset();
    _buttonTemplate = gui->GetTemplate("BottomPanelButton");
    if (!_buttonTemplate) engine::Debug::LogError("[BottomPanel] No template of the name BottomPanelButton is configured");
    if (_buttonTemplate && ButtonParent) {
        // The click handler holds a Ref, so a click that comes after the bar is gone does nothing.
        engine::Ref<BottomPanel> self(this);
        for (auto& detail : ButtonList) {
            if (!detail) continue;
            detail->CreateButton(*ButtonParent, *_buttonTemplate, [self](const std::string& menuName) {
                if (auto* bar = self.Get()) bar->ShowPanel(menuName);
            });
            // Expired means that no button is selected yet: the first one built takes the
            // selection and the later ones get the normal look.
            if (CurrentButton.expired()) detail->ChangeColor();
            else detail->ResetColor();
        }
    }
    // The lists are taken once, here, so a panel that joins PanelList later belongs to no button.
    FindScreens();
    FirebaseDatabaseManager::CartItemDatabase().OnUserCartChanged.AddListener(this, [this] { RefreshCart(); });
    RefreshCart();
    BasePanel::Initialize();
}

void BottomPanel::FindScreens() {
    // As ShowPanelOnly matches them: the blank-free name contained in the class name, bars aside.
    auto* gui = GuiManager::Instance();
    _screens.clear();
    for (auto& detail : ButtonList) {
        // Added before the null check, so that _screens[i] still belongs to ButtonList[i] when an
        // entry is empty.
        auto& screens = _screens.emplace_back();
        if (!detail) continue;
        // A screen name "Shop Panel" becomes "ShopPanel", which is then found in the class name
        // ShopPanel.
        std::string name;
        for (char c : detail->ScreenName())
            if (c != ' ') name += c;
        for (auto& ref : gui->PanelList) {
            auto* panel = ref.Get();
            if (panel && panel != this && !dynamic_cast<TopPanel*>(panel) && panel->ClassName().find(name) != std::string::npos)
                screens.emplace_back(panel);
        }
    }
}

bool BottomPanel::ScreenShown(std::size_t button) const {
    if (button >= _screens.size()) return false;
    for (auto& ref : _screens[button])
        if (auto* panel = ref.Get(); panel && panel->IsVisible()) return true;
    return false;
}

void BottomPanel::LateUpdate() {
    auto current = CurrentButton.lock();
    // The selected button has priority: while one of its screens is visible the selection stays,
    // even if another button's screen is visible too.
    for (std::size_t i = 0; i < ButtonList.size(); ++i)
        if (ButtonList[i] == current && ScreenShown(i)) return;
    // Otherwise the first button in list order with a visible screen is selected; with none
    // visible the selection is left alone.
    for (std::size_t i = 0; i < ButtonList.size(); ++i)
        if (ButtonList[i] && ButtonList[i] != current && ScreenShown(i)) {
            ButtonList[i]->ChangeColor();
            return;
        }
}

void BottomPanel::ShowPanel(const std::string& panelName) {
    auto* gui = GuiManager::Instance();
    auto* home = gui->GetPanel<HomePanel>();
    // The call is a toggle, so it is made only for an open menu; on a closed one it would open it.
    if (auto* top = home ? home->TopPanel.Get() : nullptr; top && top->IsMenuOpen()) top->ToggleMoreDetailPanel();
    gui->ShowPanelOnly(panelName, true, nullptr);
}

void BottomPanel::RefreshCart() {
    RefreshCart(FirebaseDatabaseManager::CartItemDatabase().UserCart.get());
}

void BottomPanel::RefreshCart(const Cart* userCart) {
    for (auto& detail : ButtonList) {
        if (!detail || !detail->IsCounter || !detail->CounterText) continue;
        // A missing cart gives an empty text and hides the badge, while a loaded cart without
        // lines gives "0" and shows it.
        std::string text = userCart ? std::to_string(userCart->Count()) : std::string();
        // No empty badge.
        detail->CounterText->GetObject()->SetActive(!text.empty());
        detail->CounterText->SetText(std::move(text));
        // The first counter button with a text takes the number; later ones are not touched.
        return;
    }
}

void BottomPanel::ShowHotOffer() {
    auto* gui = GuiManager::Instance();
    gui->ShowPanelOnly("Shop Panel", true, nullptr);
    if (auto* shop = gui->GetPanel<ShopPanel>()) shop->SetCategory("Hot Offer");
}
