#include "app/Panels/HomePanel.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

void HomePanel::Initialize() {
    auto* gui = GuiManager::Instance();
    TopPanel = gui->GetPanel<::TopPanel>();
    BottomPanel = gui->GetPanel<::BottomPanel>();
    ContentPanel::Initialize();
}
