/*
 * Fills the screen with its configured tiles, all made from one named template, and opens other
 * screens by name.
 */
#include "app/Panels/ContentPanel.h"

#include "engine/widgets/Templates.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

void ContentPanel::Initialize() {
    // An empty name would match the first template of the list.
    if (!ContentItemTemplateName.empty()) _contentItemTemplate = GuiManager::Instance()->GetTemplate(ContentItemTemplateName);
    // A screen without tiles needs no template, so a missing one is an error only when there are
    // entries to show.
    if (!_contentItemTemplate && !ContentItemDataList.empty())
        engine::Debug::LogError("[" + ClassName() + "] No template of the name \"" + ContentItemTemplateName + "\" is configured for its tiles");
    if (_contentItemTemplate && ContentParent)
        for (auto& data : ContentItemDataList)
            if (data) data->CreateItem(*_contentItemTemplate, *ContentParent);
    BasePanel::Initialize();
}

void ContentPanel::ShowPanel(const std::string& panelName) { GuiManager::Instance()->ShowPanelOnly(panelName, true, nullptr); }
