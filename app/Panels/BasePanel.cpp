/*
 * Shows and hides a panel by switching its object on and off, directly or together with the shared
 * fade cover. Activate switches the object on before the cover starts; Deactivate switches it off
 * in the cover's callback.
 */
#include "app/Panels/BasePanel.h"

#include "app/Panels/FaderPanel.h"
#include "app/Utilities/Utility.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;
using Dunmarel::Assets::Scripts::Utilities::Utility;

std::string BasePanel::PanelName() const { return Utility::GetTitleString(ClassName()); }

void BasePanel::Awake() {
    if (DevelopmentMode == DevelopmentModeEnum::Testing) Initialize();
}

void BasePanel::Initialize() {
    if (IsVisible()) SetObjectActive(false);
}

void BasePanel::SetActive(bool value) { SetObjectActive(value); }

void BasePanel::Activate(PanelCallback onActivated) {
    // The cover is a panel too and must not be sent through itself.
    bool isCover = dynamic_cast<FaderPanel*>(this) != nullptr;
    if (!IsVisible()) {
        SetObjectActive(true);
        if (!isCover) {
            if (auto* fader = GuiManager::Instance()->GetPanel<FaderPanel>()) {
                fader->Activate(std::move(onActivated));
                return;
            }
        }
    }
    if (onActivated) onActivated();
}

void BasePanel::Deactivate(PanelCallback onDeactivated) {
    bool isCover = dynamic_cast<FaderPanel*>(this) != nullptr;
    if (IsVisible() && !isCover) {
        if (auto* fader = GuiManager::Instance()->GetPanel<FaderPanel>()) {
            // The panel may be destroyed during the fade; the caller's callback runs all the same.
            engine::Ref<BasePanel> self(this);
            fader->Deactivate([self, onDeactivated = std::move(onDeactivated)] {
                if (auto* panel = self.Get()) panel->SetObjectActive(false);
                if (onDeactivated) onDeactivated();
            });
            return;
        }
        SetObjectActive(false);
        if (onDeactivated) onDeactivated();
        return;
    }
    if (IsVisible() && isCover) {
        // The cover runs the callback while its object is still active and goes off afterwards,
        // the reverse of the order above.
        if (onDeactivated) onDeactivated();
        SetObjectActive(false);
        return;
    }
    // A panel that is already hidden still runs the callback, so GoToPanel reaches its next
    // screen.
    if (onDeactivated) onDeactivated();
}
