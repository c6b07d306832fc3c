/*
 * Keeps three things in step: the message list in FirebaseDatabaseManager, the rows on screen and
 * the unread count in the side menu. Opening the panel rebuilds the rows from that list; after
 * that, OnGetNewMessage appends to both, and a finished send joins the same path through its
 * success callback. LateUpdate separately moves the parent's bottom edge with the input's focus.
 * Initialize must have found the row template and the resting offset before rows or the lift can
 * work.
 */
#include "app/Panels/ChatPanel.h"

#include "app/Items/MessageItem.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseMessagingManager.h"
#include "app/Panels/MoreDetailPanel.h"
#include "app/Panels/TopPanel.h"
#include "engine/input/EventSystem.h"
#include "engine/input/ScreenKeyboard.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

// Without a top bar or its menu this does nothing; the panel's own count still goes on.
void SetSideMenuCounter(const std::string& text) {
    auto* top = GuiManager::Instance()->GetPanel<TopPanel>();
    if (auto* menu = top ? top->MoreDetailPanel.Get() : nullptr) menu->SetCounterText(text);
}

void SetTitle(const std::string& text) {
    if (auto* top = GuiManager::Instance()->GetPanel<TopPanel>()) top->SetCurrentStateText(text);
}

} // namespace

void ChatPanel::Initialize() {
    if (const auto* found = GuiManager::Instance()->GetTemplate("MessageItem")) _messageItemTemplate = found;
    else engine::Debug::LogError("[ChatPanel] No template of the name MessageItem is configured");
    BasePanel::Initialize();
    // The constructor chooses Done, so this branch needs DevelopmentMode to be set to Testing from
    // elsewhere.
    if (DevelopmentMode == DevelopmentModeEnum::Testing) {
        if (auto* messaging = FirebaseMessagingManager::Instance()) messaging->Initialize();
        SetActive(true);
    }
    // Despite its name, _panelOffsetMinOriginal holds the resting OffsetMax, which LateUpdate
    // lifts from and returns to.
    if (auto* parent = Parent.Get()) {
        // The edge the keyboard pushes up is the bottom one (y grows downwards).
        _panelOffsetMinOriginal = parent->Rect().OffsetMax();
        _panelHeightOriginal = parent->Rect().LaidOutRect().height;
    }
}

void ChatPanel::SetActive(bool value) {
    if (!value) {
        _notificationCount = 0;
        SetSideMenuCounter("0");
        BasePanel::SetActive(false);
        return;
    }
    SetTitle("CHAT");
    // Opened, the chat has been seen: the side menu counts from zero again.
    _notificationCount = 0;
    SetSideMenuCounter("0");
    // A full rebuild also picks up messages that were put in the list without a row, as
    // PanelChatScreen does when there is no chat panel.
    for (auto& ref : MessageItemList)
        if (auto* row = ref.Get()) engine::Destroy(row->GetObject());
    MessageItemList.clear();
    for (auto& message : FirebaseDatabaseManager::MessageDatabase().List) CreateMessageItem(message);
    BasePanel::SetActive(true);
    // A height of zero or less counts as not measured yet; LateUpdate tries again if it is still
    // so here.
    if (auto* parent = Parent.Get(); parent && _panelHeightOriginal <= 0) _panelHeightOriginal = parent->Rect().LaidOutRect().height;
    ScrollToBottom();
}

void ChatPanel::SendNewMessage() {
    auto* input = MessageInputField.Get();
    // The disabled button stops taps only; checking _sending also turns away other callers while a
    // send is on its way.
    if (!input || input->GetText().empty() || _sending) return;
    auto* messaging = FirebaseMessagingManager::Instance();
    if (!messaging) return;
    const std::string text = input->GetText();
    // Set before the call, so that a callback running inside it can clear the flag without being
    // overwritten afterwards.
    _sending = true;
    SetStatus("Sending...");
    if (auto* button = SendButton.Get()) button->SetInteractable(false);
    // The answer may come after the panel is gone, so both callbacks go through this reference and
    // check it.
    engine::Ref<ChatPanel> self(this);
    messaging->SendNewMessage(
        text,
        [self, text](std::shared_ptr<Message> sent) {
            auto* panel = self.Get();
            if (!panel) return;
            panel->_sending = false;
            if (auto* button = panel->SendButton.Get()) button->SetInteractable(true);
            // If "Hi" was sent and the field now reads "Hi there", the newer text stays.
            if (auto* field = panel->MessageInputField.Get(); field && field->GetText() == text) field->SetText("");
            panel->SetStatus("");
            panel->OnGetNewMessage(std::move(sent));
        },
        [self, text](const std::string& reason) {
            if (auto* panel = self.Get()) panel->OnSendFailed(text, reason);
        });
}

void ChatPanel::OnSendFailed(const std::string& text, const std::string& reason) {
    _sending = false;
    if (auto* button = SendButton.Get()) button->SetInteractable(true);
    // The text stays; when the input was emptied meanwhile it comes back.
    if (auto* field = MessageInputField.Get(); field && field->GetText().empty()) field->SetText(text);
    engine::Debug::LogWarning("[ChatPanel] The message was not sent: " + reason);
    SetStatus("Not sent: " + reason + ". Tap send to try again.");
}

void ChatPanel::SetStatus(const std::string& text) {
    if (auto* status = SendStatusText.Get()) {
        status->SetText(text);
        status->GetObject()->SetActive(!text.empty());
    }
}

// Stores the message first and shows it second: without a template or content object it still
// joins the list and the count, and only its row is missing. Messages with an empty MessageId are
// never treated as duplicates.
void ChatPanel::OnGetNewMessage(std::shared_ptr<Message> messageData) {
    if (!messageData) return;
    if (!_messageItemTemplate) Initialize();
    auto& list = FirebaseDatabaseManager::MessageDatabase().List;
    // A message the conversation holds already (one that waited for a
    // sign-in whose load brought it too) is not shown twice.
    for (const auto& held : list)
        if (held && !messageData->MessageId.empty() && held->MessageId == messageData->MessageId) return;
    // Counted after the duplicate check, so a repeated message does not raise the number.
    if (!IsVisible()) {
        ++_notificationCount;
        SetSideMenuCounter(std::to_string(_notificationCount));
    }
    list.push_back(messageData);
    CreateMessageItem(messageData);
    ScrollToBottom();
}

void ChatPanel::CreateMessageItem(std::shared_ptr<Message> messageData) {
    auto* content = MessageItemContent.Get();
    if (!_messageItemTemplate || !content) return;
    auto* row = engine::Instantiate(*_messageItemTemplate, *content);
    auto* item = row ? row->GetComponent<MessageItem>() : nullptr;
    if (!item) {
        engine::Debug::LogError("[ChatPanel] The MessageItem template has no MessageItem at its root");
        return;
    }
    // Named by position, first at the top, so that a script can point at a row.
    row->SetName("Message" + std::to_string(MessageItemList.size() + 1));
    item->SetData(std::move(messageData));
    MessageItemList.emplace_back(item);
}

void ChatPanel::ScrollToBottom() {
    // Nothing is lost by returning while hidden, since SetActive calls this again once the panel
    // is shown.
    if (!IsVisible() || !GetObject()->ActiveInHierarchy()) return;
    // Several messages in quick succession leave one pending scroll, the latest.
    if (_scrollRoutine) StopRoutine(_scrollRoutine);
    _scrollRoutine = StartRoutine(ScrollToBottomEnumerator());
}

engine::Routine ChatPanel::ScrollToBottomEnumerator() {
    // Gives way once before scrolling, so the jump does not happen inside the call that added the
    // row.
    co_await engine::Wait(0);
    if (auto* scroll = ScrollRect.Get()) scroll->SetNormalizedPosition({0, 0});
    // Zero means no scroll is pending; otherwise the next ScrollToBottom would stop a routine that
    // has already ended.
    _scrollRoutine = 0;
}

float ChatPanel::GetKeyboardHeightRatio() const {
    // The desktop has no system keyboard to measure: the preview's ratio.
    return kDesktopKeyboardRatio;
}

void ChatPanel::LateUpdate() {
    auto* parent = Parent.Get();
    if (!parent) return;
    if (_panelHeightOriginal <= 0) _panelHeightOriginal = parent->Rect().LaidOutRect().height;
    auto* input = MessageInputField.Get();
    if (input && input->IsFocused()) {
        auto& keyboard = engine::EventSystem::Of(GetScene()).Keyboard();
        keyboard.SetHideInput(true);
        const float ratio = GetKeyboardHeightRatio();
        // Unchanged ratio, nothing to do: without this the offset would be set and the scroll
        // restarted on every update while typing.
        if (ratio == _currentKeyboardHeightRatio) return;
        engine::Debug::Log("[ChatPanel] Keyboard height ratio " + std::to_string(ratio));
        _currentKeyboardHeightRatio = ratio;
        // With a height of 1000 and a ratio of 0.4 the lift is 0.4 * 1000 + 31 = 431, so a resting
        // y of 0 becomes -431. It is taken from the resting offset, so repeated lifts do not add
        // up.
        parent->Rect().SetOffsetMax({_panelOffsetMinOriginal.x, _panelOffsetMinOriginal.y - (ratio * _panelHeightOriginal + kKeyboardMargin)});
        ScrollToBottom();
        return;
    }
    // Without focus, an OffsetMax set by other code is also put back here.
    if (!(parent->Rect().OffsetMax() == _panelOffsetMinOriginal)) {
        engine::Debug::Log("[ChatPanel] Back to the offset " + std::to_string(_panelOffsetMinOriginal.x) + ", " +
                           std::to_string(_panelOffsetMinOriginal.y));
        parent->Rect().SetOffsetMax(_panelOffsetMinOriginal);
    }
    // Back to zero, so that the next focus sees a changed ratio and lifts again.
    _currentKeyboardHeightRatio = 0;
}
