#pragma once
// The chat with the shop: the conversation as a scrolling column of rows,
// the input and the send button. Every message sent or received goes
// through OnGetNewMessage, also while the screen is hidden; those that
// arrive while it is hidden are counted in the side menu's chat entry, which
// reads "0" again once the chat is opened or left. The rows are named
// "Message1", "Message2", ... from the top.
//
// A send keeps the typed text until the message has gone out: while it is on
// its way the send button waits, a failed send leaves the text in the input
// with the reason beside it ("Not sent: ..."), and only a sent message clears
// the input (when it still holds the text that was sent).
//
// While the input has the focus the content is lifted above the on-screen
// keyboard.

#include <memory>
#include <string>
#include <vector>

#include "app/Panels/BasePanel.h"
#include "engine/core/RectTransform.h"

class MessageItem;
struct Message;
namespace engine {
class Button;
class InputField;
class ScrollRect;
class Text;
struct NamedTemplate;
} // namespace engine

class ChatPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(ChatPanel)

    // The keyboard ratio of the desktop (the development preview's value).
    static constexpr float kDesktopKeyboardRatio = 0.4f;
    // The lift above the keyboard beyond its own height.
    static constexpr float kKeyboardMargin = 31;

    // --- fields, in declaration order ---
    engine::Ref<engine::Object> MessageItemContent;
    std::vector<engine::Ref<MessageItem>> MessageItemList;
    engine::Ref<engine::InputField> MessageInputField;
    engine::Ref<engine::ScrollRect> ScrollRect;
    engine::Ref<engine::Object> DevelopmentModePanel;
    engine::Ref<engine::Object> Parent;
    // Not in the design's list: the send button and the line that tells a send's state.
    engine::Ref<engine::Button> SendButton;
    engine::Ref<engine::Text> SendStatusText;

    ChatPanel() { DevelopmentMode = DevelopmentModeEnum::Done; }

    void Initialize() override;
    void SetActive(bool value) override;
    void SendNewMessage();
    void OnGetNewMessage(std::shared_ptr<Message> messageData);
    void CreateMessageItem(std::shared_ptr<Message> messageData);
    void ScrollToBottom();
    float GetKeyboardHeightRatio() const;
    void LateUpdate() override;

    int NotificationCount() const { return _notificationCount; }
    bool IsSending() const { return _sending; }

private:
    void OnSendFailed(const std::string& text, const std::string& reason);
    void SetStatus(const std::string& text);
    engine::Routine ScrollToBottomEnumerator();

    const engine::NamedTemplate* _messageItemTemplate = nullptr;
    int _notificationCount = 0;
    float _currentKeyboardHeightRatio = 0;
    engine::Vec2 _panelOffsetMinOriginal;
    float _panelHeightOriginal = 0;
    engine::RoutineHandle _scrollRoutine = 0;
    bool _sending = false;
};
