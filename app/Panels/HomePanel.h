#pragma once
// The home screen of a signed-in customer.

#include "app/Panels/ContentPanel.h"
#include "app/Panels/TopPanel.h"
#include "app/Panels/BottomPanel.h"

class HomePanel : public ContentPanel {
public:
    DUNMAREL_PANEL_CLASS(HomePanel)

    engine::Ref<::TopPanel> TopPanel;
    engine::Ref<::BottomPanel> BottomPanel;

    void Initialize() override;
};
