// The start screens of the run: the home and sign-in panels.

#include "app/Managers/GuiManager.h"
#include "app/Managers/IStartScreens.h"
#include "app/Panels/HomePanel.h"
#include "app/Panels/LoginPanel.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

// Answers requests for a start screen by having the GUI manager show the matching panel; while
// there is no manager, a request is dropped without notice.
class PanelStartScreens final : public IStartScreens {
public:
    void ShowHomeScreen() override {
        if (auto* gui = GuiManager::Instance()) gui->ShowPanel<HomePanel>(true, nullptr);
    }
    void ShowSignInScreen() override {
        if (auto* gui = GuiManager::Instance()) gui->ShowPanel<LoginPanel>(true, nullptr);
    }
};

} // namespace

IStartScreens& IStartScreens::Default() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static PanelStartScreens screens;
    return screens;
}
