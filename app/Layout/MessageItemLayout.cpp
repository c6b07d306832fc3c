// One chat row: a full-width row whose vertical layout puts the bubble on the
// left or the right; in the bubble the sender's picture, name, the message,
// the "not stored" mark and the time. The row sizes the bubble to its text.

#include "app/Items/MessageItem.h"
#include "app/Layout/ChatBubbles.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "engine/layout/LayoutElement.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Image.h"

namespace {

engine::Text* BubbleText(engine::Object& bubble, std::string name, float size, const std::string& colour, bool bold = false) {
    auto* text = kit::Label(bubble, std::move(name), "", size, colour, engine::HorizontalAlign::Left, bold);
    text->SetWrap(true);
    text->SetAlignment(engine::HorizontalAlign::Left, engine::VerticalAlign::Top);
    return text;
}

} // namespace

engine::Object* BuildMessageItem(engine::Object& parent) {
    auto* root = parent.CreateChild("MessageItem");
    auto* item = root->AddComponent<MessageItem>();
    auto* group = engine::ui::VerticalGroup(*root, 0, {12, 4, 12, 4});
    group->SetChildControlSize(false, false);
    group->SetChildForceExpand(false, false);
    item->RowSize = engine::ui::Element(*root, -1, 60);

    auto* bubble = kit::At(*root, "Bubble", 0, 0, 200, 52);
    auto* background = bubble->AddComponent<engine::Image>();
    background->SetCornerRadius(12);
    background->RaycastTarget = false;
    item->Bubble = bubble;
    item->BackgroundImage = background;
    item->BlueChatBubble = ChatBubbles::Blue();
    item->GreenChatBubble = ChatBubbles::Green();

    auto* picture = engine::ui::RawImage(*bubble, "ProfilePictureImage");
    engine::ui::Place(*picture->GetObject()).Fixed({0, 0}, {10, 10}, {32, 32});
    item->ProfilePictureImage = picture;
    item->SenderNameText = BubbleText(*bubble, "SenderNameText", 13, "Primary", true);
    item->MessageValueText = BubbleText(*bubble, "MessageValueText", 15, "Text");
    auto* mark = BubbleText(*bubble, "NotStoredText", 12, "Error");
    mark->SetText("Sent, but not saved: it will be missing after a restart");
    mark->GetObject()->SetActive(false);
    item->NotStoredText = mark;
    item->TimeValueText = BubbleText(*bubble, "TimeValueText", 11, "MutedText");
    return root;
}
