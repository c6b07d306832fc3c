// The chat screen of the run for the messaging service: the chat panel.

#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/GuiManager.h"
#include "app/Managers/IChatScreen.h"
#include "app/Panels/ChatPanel.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

class PanelChatScreen final : public IChatScreen {
public:
    void OnGetNewMessage(std::shared_ptr<Message> message) override {
        auto* gui = GuiManager::Instance();
        if (auto* chat = gui ? gui->GetPanel<ChatPanel>() : nullptr) chat->OnGetNewMessage(std::move(message));
        else if (message) FirebaseDatabaseManager::MessageDatabase().List.push_back(std::move(message)); // no screen: the conversation still has it
    }
};

} // namespace

IChatScreen& IChatScreen::Default() {
    static PanelChatScreen screen;
    return screen;
}
