#pragma once
// A content screen shown between the two bars.

#include "app/Panels/BasePanel.h"

class ContentPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(ContentPanel)
};
