#pragma once
// The home screen of a signed-in customer: a slideshow of up to five hot
// offers that pages by itself every five seconds while the screen is shown,
// and the configured tiles. Showing it brings up both bars and refreshes the
// cart counter.

#include <string>

#include "app/Panels/ContentPanel.h"

class TopPanel;
class BottomPanel;
class Slideshow;

class HomePanel : public ContentPanel {
public:
    DUNMAREL_PANEL_CLASS(HomePanel)

    // Filled by the bars when they are initialised.
    engine::Ref<::TopPanel> TopPanel;
    engine::Ref<::BottomPanel> BottomPanel;
    engine::Ref<::Slideshow> Slideshow;

    // Shown with the fade: every other visible panel (but the debug panel and
    // the busy overlay) is faded out first when the home screen was hidden;
    // in every case the bars come up and the cart counter is refreshed. The
    // title and the slideshow's paging start here too, since a fading show
    // does not go through SetActive.
    void Activate(PanelCallback onActivated) override;
    void SetActive(bool value) override;

    void ShowShopPanel(const std::string& category);
    void ShowWishlistPanel();
    void ShowHotOfferPanel();

private:
    void ShowTitleAndPaging();
};
