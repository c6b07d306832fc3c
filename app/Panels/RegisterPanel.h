#pragma once
// The registration screen.

#include "app/Panels/BasePanel.h"

class RegisterPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(RegisterPanel)
};
