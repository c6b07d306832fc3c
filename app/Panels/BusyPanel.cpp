/*
 * Turns the time since the overlay was shown into the alpha of its canvas group: SetActive notes
 * the start and Update recomputes the alpha from it.
 */
#include "app/Panels/BusyPanel.h"

#include <algorithm>

#include "app/Panels/FaderPanel.h"
#include "engine/core/Scene.h"
#include "engine/widgets/CanvasGroup.h"

void BusyPanel::Initialize() {
    _faderPanel = Dunmarel::Assets::Scripts::Managers::GuiManager::Instance()->GetPanel<FaderPanel>();
    BasePanel::Initialize();
}

void BusyPanel::SetActive(bool value) {
    // Showing an overlay that is already visible keeps the first start time, so overlapping waits
    // do not restart the delay.
    if (value && !IsVisible()) {
        _shownAt = GetScene().UnscaledTime();
        // The object is still hidden here, so this sets alpha 0 and no old opacity flashes up.
        ApplyLook();
    }
    BasePanel::SetActive(value);
}

void BusyPanel::Update() { ApplyLook(); }

float BusyPanel::DrawnAlpha() const {
    if (!IsVisible()) return 0;
    const double shownFor = GetScene().UnscaledTime() - _shownAt;
    // After 0.2 s this is (0.2 - 0.15) / 0.1 = 0.5; from 0.25 s on it stays 1.
    return static_cast<float>(std::clamp((shownFor - RevealDelay) / FadeInSeconds, 0.0, 1.0));
}

engine::CanvasGroup& BusyPanel::Look() {
    auto* group = GetObject()->GetComponent<engine::CanvasGroup>();
    return group ? *group : *GetObject()->AddComponent<engine::CanvasGroup>();
}

void BusyPanel::ApplyLook() {
    // The drawn look only: the cover still takes every pointer event.
    Look().SetAlpha(IsVisible() ? DrawnAlpha() : 0.0f);
}
