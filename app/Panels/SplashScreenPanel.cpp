/*
 * Chains a fade in, a two second hold and a fade out, passing the caller's callback along to the
 * closing Deactivate.
 */
#include "app/Panels/SplashScreenPanel.h"

void SplashScreenPanel::ExecuteSplashScreen(PanelCallback onDone) {
    engine::Ref<SplashScreenPanel> self(this);
    Activate([self, onDone = std::move(onDone)]() mutable {
        // If the panel is gone when the fade in ends, neither the hold nor onDone runs.
        if (auto* panel = self.Get()) panel->StartRoutine(panel->HoldThenHide(std::move(onDone)));
    });
}

engine::Routine SplashScreenPanel::HoldThenHide(PanelCallback onDone) {
    co_await engine::Wait(2);
    Deactivate(std::move(onDone));
}
