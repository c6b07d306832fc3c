#pragma once
// The password-reset screen.

#include "app/Panels/BasePanel.h"

class ForgotPasswordPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(ForgotPasswordPanel)
};
