/*
 * Drives the loading bar through static calls: Awake stores the slider in a function-local static,
 * and until then SetValue does nothing and Value returns 0.
 */
#include "app/Panels/LoadingPanel.h"

#include "engine/core/Scene.h"
#include "engine/widgets/Slider.h"

namespace {
engine::Ref<engine::Slider>& Bar() {
    static engine::Ref<engine::Slider> bar;
    return bar;
}
} // namespace

void LoadingPanel::Awake() { Bar() = LoadingBarSlider; }

void LoadingPanel::SetValue(float value) {
    if (auto* bar = Bar().Get()) bar->SetValue(value);
}

float LoadingPanel::Value() {
    auto* bar = Bar().Get();
    return bar ? bar->Value() : 0.0f;
}

void LoadingPanel::Activate(PanelCallback onActivated) {
    // Reset before the show, so the bar does not appear with the previous load's value.
    SetValue(0);
    BasePanel::Activate(std::move(onActivated));
}
