#pragma once
// The overlay shown while the app waits for the backend; it blocks input to
// everything beneath it.

#include "app/Panels/BasePanel.h"

class FaderPanel;

class BusyPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(BusyPanel)
    void Initialize() override;
    void SetActive(bool value) override { BasePanel::SetActive(value); }

private:
    engine::Ref<FaderPanel> _faderPanel;
};
