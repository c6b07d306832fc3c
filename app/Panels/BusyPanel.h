#pragma once
// The overlay shown while the app waits for the backend. It blocks input to
// everything beneath it from the moment it is shown, but is drawn only once
// the wait has lasted RevealDelay: a wait shorter than that (a heart tap, a
// quick save) leaves the screen as it is instead of flashing a grey cover.
// Whether it is shown is its object's active flag, as for any panel.

#include "app/Panels/BasePanel.h"

class FaderPanel;
namespace engine {
class CanvasGroup;
}

class BusyPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(BusyPanel)

    static constexpr double RevealDelay = 0.15;
    static constexpr double FadeInSeconds = 0.1;

    void Initialize() override;
    void SetActive(bool value) override;
    void Update() override;

    // How opaque the overlay is drawn: 0 until RevealDelay has passed since
    // it was shown, then rising to 1 over FadeInSeconds.
    float DrawnAlpha() const;

private:
    engine::CanvasGroup& Look();
    void ApplyLook();

    engine::Ref<FaderPanel> _faderPanel;
    double _shownAt = 0;
};
