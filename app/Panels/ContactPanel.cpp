/*
 * Sets the top bar's title before the base class shows the screen; hiding sets no title.
 */
#include "app/Panels/ContactPanel.h"

#include "app/Panels/TopPanel.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

void ContactPanel::SetActive(bool value) {
    if (value)
        if (auto* top = GuiManager::Instance()->GetPanel<TopPanel>()) top->SetCurrentStateText("CONTACT");
    BasePanel::SetActive(value);
}
