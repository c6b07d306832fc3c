#pragma once
// One row of the chat: a bubble with the sender's name and picture, the
// message and its send time (the time of day in the long time format, read
// from the id). The customer's own messages sit on the right in the blue
// bubble, the shop's on the left in the green one. A message that was sent
// but could not be stored says so under its text.

#include <memory>

#include "engine/assets/Texture.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

struct Message;
namespace engine {
class Image;
class LayoutElement;
class RawImage;
class Text;
class VerticalLayoutGroup;
} // namespace engine

class MessageItem : public engine::Behaviour {
public:
    // --- fields, in declaration order ---
    engine::Ref<engine::Image> BackgroundImage;
    engine::Ref<engine::Text> TimeValueText;
    engine::Ref<engine::Text> SenderNameText;
    engine::Ref<engine::Text> MessageValueText;
    engine::Ref<engine::RawImage> ProfilePictureImage;
    engine::Sprite BlueChatBubble;
    engine::Sprite GreenChatBubble;
    // Not in the design's list: the mark of a message that is not stored, and
    // what sizes the row and its bubble to the text.
    engine::Ref<engine::Text> NotStoredText;
    engine::Ref<engine::LayoutElement> RowSize;
    engine::Ref<engine::Object> Bubble;

    void SetData(std::shared_ptr<Message> messageData);

    const std::shared_ptr<Message>& MessageData() const { return _messageData; }
    // The customer's own message (blue, on the right).
    bool IsOwn() const { return _isOwn; }
    // The send time's text: the local time of day of the instant the id carries; empty when the id carries none.
    static std::string SendTimeText(const Message& message);

private:
    void FitToText();

    engine::Ref<engine::VerticalLayoutGroup> _verticalLayoutGroup;
    std::shared_ptr<Message> _messageData;
    bool _isOwn = false;
};
