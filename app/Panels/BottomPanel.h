#pragma once
// The bottom bar of the signed-in screens: a row of icon buttons that switch
// between the main screens (configured in the settings), one of which counts
// the lines of the customer's cart. Exactly one button is selected once the
// bar is initialised; it changes with every click of another button and
// follows the screen shown however it was reached (a home tile, the side
// menu, the home screen after signing in again): when another button's screen
// is shown, that button is selected; a screen no button names (an item's
// detail, the chat) leaves the selection where it was.

#include <memory>
#include <string>
#include <vector>

#include "app/Items/BottomPanelButtonDetail.h"
#include "app/Panels/BasePanel.h"
#include "engine/widgets/Color.h"

class Cart;
namespace engine {
struct NamedTemplate;
}

class BottomPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(BottomPanel)

    // The selected button; empty until the first button is created.
    static std::weak_ptr<BottomPanelButtonDetail> CurrentButton;
    engine::Ref<engine::Object> ButtonParent;
    engine::Color DefaultButtonColor{0.55f, 0.5f, 0.48f, 1};
    engine::Color SelectedButtonColor{0.48f, 0.29f, 0.16f, 1};
    // The labels of the buttons not selected (the selected one's takes
    // SelectedButtonColor); dark enough to read on the bar (4.5:1 at least).
    engine::Color DefaultLabelColor{0.42f, 0.38f, 0.36f, 1};
    std::vector<std::shared_ptr<BottomPanelButtonDetail>> ButtonList;

    // Registers as the home screen's bottom bar, creates the buttons (the
    // first starts selected), then hides.
    void Initialize() override;
    // Closes the side menu if it is open, then shows the screen named panelName.
    void ShowPanel(const std::string& panelName);
    // The cart counter: empty while the customer's cart is not loaded, else
    // its number of lines.
    void RefreshCart();
    void RefreshCart(const Cart* userCart);
    // The shop panel on the hot offers.
    void ShowHotOffer();
    // Before each layout pass while the bar is shown.
    void LateUpdate() override;

private:
    // The screens each button of ButtonList shows, in the same order.
    void FindScreens();
    bool ScreenShown(std::size_t button) const;

    const engine::NamedTemplate* _buttonTemplate = nullptr;
    std::vector<std::vector<engine::Ref<BasePanel>>> _screens;
};
