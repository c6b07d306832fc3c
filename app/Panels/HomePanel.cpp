/*
 * Shows the home screen with its bars and slideshow, and opens the shop on a chosen category.
 * Activate fades out the other panels and then brings up the bars, while SetActive is the plain
 * way in and out and also stops the slideshow's paging on hiding. Both write the bar's title
 * themselves.
 */
#include "app/Panels/HomePanel.h"

#include "app/Items/Slideshow.h"
#include "app/Panels/BottomPanel.h"
#include "app/Panels/BusyPanel.h"
#include "app/Panels/DebuggerPanel.h"
#include "app/Panels/ShopPanel.h"
#include "app/Panels/TopPanel.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

void ShowShop(const std::string& category, const char* title) {
    auto* gui = GuiManager::Instance();
    gui->ShowPanelOnly("Shop Panel", true, nullptr);
    // The title is set after the panel switch because ShopPanel::SetActive writes "SHOP" into the
    // same bar and would replace an earlier one. A null title leaves the bar's text alone.
    if (title)
        if (auto* home = gui->GetPanel<HomePanel>(); home && home->TopPanel) home->TopPanel->SetCurrentStateText(title);
    if (auto* shop = gui->GetPanel<ShopPanel>()) shop->SetCategory(category);
}

} // namespace

void HomePanel::Activate(PanelCallback onActivated) {
    if (!IsVisible()) {
        for (auto& ref : GuiManager::Instance()->PanelList) {
            auto* panel = ref.Get();
            if (!panel || panel == this || dynamic_cast<DebuggerPanel*>(panel) || dynamic_cast<BusyPanel*>(panel)) continue;
            if (panel->IsVisible()) panel->Deactivate(nullptr);
        }
        ContentPanel::Activate(std::move(onActivated));
    } else if (onActivated) {
        // Already visible, so there is no fade to wait for and the caller is answered at once.
        onActivated();
    }
    if (auto* top = TopPanel.Get(); top && !top->IsVisible()) top->SetActive(true);
    if (auto* bottom = BottomPanel.Get(); bottom && !bottom->IsVisible()) bottom->SetActive(true);
    if (auto* bottom = BottomPanel.Get()) bottom->RefreshCart();
    ShowTitleAndPaging();
}

void HomePanel::SetActive(bool value) {
    if (value)
        if (auto* top = TopPanel.Get()) top->SetCurrentStateText("HOME");
    ContentPanel::SetActive(value);
    if (auto* slideshow = Slideshow.Get()) slideshow->Auto(value);
}

void HomePanel::ShowTitleAndPaging() {
    if (auto* top = TopPanel.Get()) top->SetCurrentStateText("HOME");
    if (auto* slideshow = Slideshow.Get()) slideshow->Auto(true);
}

void HomePanel::ShowShopPanel(const std::string& category) { ShowShop(category, nullptr); }

void HomePanel::ShowWishlistPanel() { ShowShop("Wishlist", "Wishlist"); }

void HomePanel::ShowHotOfferPanel() { ShowShop("Hot Offer", "Hot Offer"); }
