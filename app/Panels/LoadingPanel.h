#pragma once
// The loading screen with its progress bar, shown by the loading queue.

#include "app/Panels/BasePanel.h"
#include "engine/core/Ref.h"

namespace engine {
class Slider;
class Text;
} // namespace engine

class LoadingPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(LoadingPanel)

    engine::Ref<engine::Slider> LoadingBarSlider;
    engine::Ref<engine::Text> HintText;

    // Creation hook: keeps the bar for SetValue (replaces the base hook).
    void Awake() override;
    static void SetValue(float value);
    static float Value();
    void Activate(PanelCallback onActivated) override;
};
