#pragma once
// The sign-in screen: e-mail and password.

#include "app/Panels/BasePanel.h"

class LoginPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(LoginPanel)
};
