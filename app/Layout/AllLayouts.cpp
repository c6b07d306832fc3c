#include "app/Layout/LayoutRegistry.h"
#include "app/Layout/Layouts.h"

void RegisterAllLayouts() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    LayoutRegistry::Register("FaderPanel", BuildFaderPanel);
    LayoutRegistry::Register("BusyPanel", BuildBusyPanel);
    LayoutRegistry::Register("LoadingPanel", BuildLoadingPanel);
    LayoutRegistry::Register("SplashScreenPanel", BuildSplashScreenPanel);
    LayoutRegistry::Register("DebuggerPanel", BuildDebuggerPanel);
    LayoutRegistry::Register("DebugLine", BuildDebugLine);
    LayoutRegistry::Register("LoginPanel", BuildLoginPanel);
    LayoutRegistry::Register("RegisterPanel", BuildRegisterPanel);
    LayoutRegistry::Register("ForgotPasswordPanel", BuildForgotPasswordPanel);
    LayoutRegistry::Register("HomePanel", BuildHomePanel);
    LayoutRegistry::Register("TopPanel", BuildTopPanel);
    LayoutRegistry::Register("BottomPanel", BuildBottomPanel);
}
