#pragma once
// The bottom bar of the signed-in screens (shortcut buttons and cart counter).

#include "app/Panels/BasePanel.h"

class BottomPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(BottomPanel)
};
