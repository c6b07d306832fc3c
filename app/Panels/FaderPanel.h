#pragma once
// The full-screen fade cover shared by every fading show and hide.

#include "app/Panels/BasePanel.h"

class FaderPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(FaderPanel)

    // Uncovers: shows the cover, fades it out, calls back, hides the cover.
    void Activate(PanelCallback onActivated) override;
    // Covers: shows the cover and fades it in; it stays opaque.
    void Deactivate(PanelCallback onDeactivated) override;

    bool IsFading() const { return _fadeRoutine != 0; }
    // The alpha last applied (tests read the sequence through OnAlphaApplied).
    float CurrentAlpha() const { return _alpha; }
    engine::ListenerList<float> OnAlphaApplied;

private:
    enum class Direction { Cover, Uncover };
    void StartFade(Direction direction, PanelCallback onDone);
    engine::Routine Fade(Direction direction, PanelCallback onDone);
    void ApplyAlpha(float alpha);

    engine::RoutineHandle _fadeRoutine = 0;
    float _alpha = 0;
};
