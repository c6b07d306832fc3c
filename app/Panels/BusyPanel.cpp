/*
 * Looks up the fade cover before the base class hides the panel.
 */
#include "app/Panels/BusyPanel.h"

#include "app/Panels/FaderPanel.h"

void BusyPanel::Initialize() {
    _faderPanel = Dunmarel::Assets::Scripts::Managers::GuiManager::Instance()->GetPanel<FaderPanel>();
    BasePanel::Initialize();
}
