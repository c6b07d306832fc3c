#include "app/Panels/FaderPanel.h"

#include "engine/widgets/Graphic.h"

void FaderPanel::Activate(PanelCallback onActivated) {
    BasePanel::Activate(nullptr);
    engine::Ref<FaderPanel> self(this);
    StartFade(Direction::Uncover, [self, onActivated = std::move(onActivated)] {
        if (onActivated) onActivated();
        // A completion that starts a new fade (a hide right after a show)
        // keeps the cover: hiding it would stop that fade.
        if (auto* fader = self.Get(); fader && !fader->IsFading()) fader->SetObjectActive(false);
    });
}

void FaderPanel::Deactivate(PanelCallback onDeactivated) {
    SetObjectActive(true);
    StartFade(Direction::Cover, std::move(onDeactivated));
}

void FaderPanel::StartFade(Direction direction, PanelCallback onDone) {
    // The latest request wins: the running fade stops and its completion never runs.
    if (_fadeRoutine != 0) {
        StopRoutine(_fadeRoutine);
        _fadeRoutine = 0;
    }
    _fadeRoutine = StartRoutine(Fade(direction, std::move(onDone)));
}

engine::Routine FaderPanel::Fade(Direction direction, PanelCallback onDone) {
    // Single precision, as the cover's alpha steps are counted: twelve values
    // from 0 to about 1.1 (or 1 to about -0.1), done about 0.55 s after the start.
    const bool cover = direction == Direction::Cover;
    const float target = cover ? 1.0f : 0.0f;
    const float step = cover ? 0.1f : -0.1f;
    float current = cover ? 0.0f : 1.0f;
    ApplyAlpha(current);
    bool notThereYet = cover ? current < target : current > target;
    while (true) {
        co_await engine::Wait(0.05);
        current += step;
        ApplyAlpha(current);
        if (!notThereYet) break;
        notThereYet = cover ? current < target : current > target;
    }
    _fadeRoutine = 0;
    if (onDone) onDone();
}

void FaderPanel::ApplyAlpha(float alpha) {
    _alpha = alpha;
    for (auto& component : GetObject()->Components()) {
        if (auto* graphic = dynamic_cast<engine::Graphic*>(component.get())) {
            auto color = graphic->GetColor();
            color.a = alpha;
            graphic->SetColor(color);
        }
    }
    OnAlphaApplied.Invoke(alpha);
}
