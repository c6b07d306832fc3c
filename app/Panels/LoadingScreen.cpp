// The loading screen of the run: the loading panel.

#include "app/Managers/GuiManager.h"
#include "app/Managers/ILoadingScreen.h"
#include "app/Panels/LoadingPanel.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

class PanelLoadingScreen final : public ILoadingScreen {
public:
    void Show(std::function<void()> onShown) override {
        auto* panel = Panel();
        if (!panel || panel->GetObject()->ActiveSelf()) onShown();
        else panel->Activate(std::move(onShown));
    }
    void SetProgress(float value) override { LoadingPanel::SetValue(value); }
    void Hide(std::function<void()> onHidden) override {
        if (auto* panel = _run.panel.Get()) panel->Deactivate(std::move(onHidden));
        else onHidden();
    }

private:
    // The panel as the first pass of the run found it (a panel made later
    // is not taken up).
    struct Run {
        engine::Ref<LoadingPanel> panel;
        bool lookedUp = false;
    };

    LoadingPanel* Panel() {
        if (!_run.lookedUp) {
            _run.panel = GuiManager::Instance()->GetPanel<LoadingPanel>();
            _run.lookedUp = true;
        }
        return _run.panel.Get();
    }

    Run _run;
};

PanelLoadingScreen& Screen() {
    static PanelLoadingScreen screen;
    return screen;
}

} // namespace

ILoadingScreen& ILoadingScreen::Default() {
    static bool registered = [] {
        engine::Scene::AddRunResetHook([] { Screen() = PanelLoadingScreen(); });
        return true;
    }();
    (void)registered;
    return Screen();
}
