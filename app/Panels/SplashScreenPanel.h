#pragma once
// A splash screen that shows itself for two seconds.

#include "app/Panels/BasePanel.h"

class SplashScreenPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(SplashScreenPanel)
    // Fades in, stays two seconds, fades out, then calls onDone.
    void ExecuteSplashScreen(PanelCallback onDone);

private:
    engine::Routine HoldThenHide(PanelCallback onDone);
};
