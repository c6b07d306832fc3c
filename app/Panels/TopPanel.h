#pragma once
// The top bar of the signed-in screens (title, menu button, side menu).

#include "app/Panels/BasePanel.h"

class TopPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(TopPanel)
};
