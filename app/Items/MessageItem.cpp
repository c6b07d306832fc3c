/*
 * Shows one chat message as a bubble, on the right for the signed-in profile's own messages and on
 * the left for others. SetData writes the texts, requests the sender's picture, picks the side and
 * finally calls FitToText, which measures those texts and sizes the bubble and its row. The
 * picture arrives through a callback and has no part in the measuring, as its room is a fixed
 * column.
 */
#include "app/Items/MessageItem.h"

#include <algorithm>
#include <stdexcept>

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/GuiManager.h"
#include "app/Records/Message.h"
#include "app/Utilities/Utility.h"
#include "engine/layout/LayoutElement.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/text/TextMeasure.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;
using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

// The bubble's measures: the text column lies right of the picture.
constexpr float kMaxBubbleWidth = 280;
constexpr float kMinBubbleWidth = 140;
constexpr float kPadding = 10;
constexpr float kPicture = 32;
constexpr float kRowGap = 8;

// Asks InstanceReady first, so that showing a message does not create the service. The id is empty
// while there is no profile.
std::string SignedInProfileId() {
    if (!FirebaseAuthenticationManager::InstanceReady()) return {};
    auto* auth = FirebaseAuthenticationManager::Instance();
    return auth && auth->ProfileData ? auth->ProfileData->Id() : std::string();
}

float LinesHeight(const engine::Text* text, float width) {
    if (!text || text->GetText().empty()) return 0;
    const auto lines = engine::text::BreakLines(text->GetText(), text->FontSize(), text->Bold(), width);
    return static_cast<float>(std::max<std::size_t>(lines.size(), 1)) * engine::text::Metrics(text->FontSize(), text->Bold()).LineHeight;
}

// Width of the longest line before any wrapping, splitting only at line breaks.
float WidestLine(const engine::Text* text) {
    if (!text) return 0;
    float widest = 0;
    std::size_t start = 0;
    const std::string& all = text->GetText();
    // For "ab\ncd" the passes start at 0 and 3, and the next start, 6, lies past the size 5 and
    // ends the loop. The <= lets empty text and a trailing break yield one empty line.
    while (start <= all.size()) {
        auto end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        widest = std::max(widest, engine::text::MeasureWidth(std::string_view(all).substr(start, end - start), text->FontSize(), text->Bold()));
        start = end + 1;
    }
    return widest;
}

// Anchors and pivot all sit at 0, so the offsets are plain distances from the parent's corner.
void PlaceTop(engine::Text* text, float left, float top, float width, float height) {
    if (!text) return;
    auto& rect = text->GetObject()->Rect();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetPivot({0, 0});
    rect.SetOffsets({left, top}, {left + width, top + height});
}

} // namespace

std::string MessageItem::SendTimeText(const Message& message) {
    const auto micros = message.SendTimeMicroseconds();
    if (!micros) return {};
    try {
        // Microseconds become milliseconds here: 1700000000000000 turns into 1700000000000.
        return Utility::UnixTimeStampToDateTime(static_cast<double>(*micros / 1000)).ToLongTimeString();
    } catch (const std::out_of_range&) {
        // A time outside the convertible range is shown as empty, like a missing one, and the rest
        // of the row is still filled.
        return {};
    }
}

// Null data is stored but leaves the row's widgets unchanged.
void MessageItem::SetData(std::shared_ptr<Message> messageData) {
    _verticalLayoutGroup = GetObject()->GetComponent<engine::VerticalLayoutGroup>();
    _messageData = std::move(messageData);
    if (!_messageData) return;
    const Message& message = *_messageData;
    if (auto* time = TimeValueText.Get()) time->SetText(SendTimeText(message));
    if (auto* name = SenderNameText.Get()) name->SetText(message.senderName);
    if (auto* text = MessageValueText.Get()) text->SetText(message.data.message);
    if (auto* mark = NotStoredText.Get()) mark->GetObject()->SetActive(message.NotStored);

    if (auto* picture = ProfilePictureImage.Get(); picture && !message.notification.icon.empty() && picture->GetObject()->ActiveInHierarchy()) {
        // The callback asks the Ref again when the texture arrives, because the image may be gone
        // by then; a raw pointer could not tell.
        engine::Ref<engine::RawImage> target(picture);
        GuiManager::Instance()->GetPictureFromUrl(message.notification.icon,
                                                  [target](std::shared_ptr<engine::Texture> texture, const std::vector<std::uint8_t>&) {
                                                      if (auto* image = target.Get()) image->SetTexture(std::move(texture));
                                                  });
    }

    // Without a profile the id compared is empty, so a message that names its sender counts as
    // someone else's.
    _isOwn = message.from == SignedInProfileId();
    if (auto* bubble = BackgroundImage.Get()) bubble->SetSprite(_isOwn ? BlueChatBubble : GreenChatBubble);
    if (auto* group = _verticalLayoutGroup.Get())
        group->SetChildAlignment(_isOwn ? engine::ChildAlignment::UpperRight : engine::ChildAlignment::UpperLeft);
    // Has to come last: it measures the texts set above and checks whether the not-stored mark is
    // active.
    FitToText();
}

// A wrapped text's height depends on its width, which the layout groups do
// not negotiate: the row measures its texts and sizes the bubble itself.
void MessageItem::FitToText() {
    auto* name = SenderNameText.Get();
    auto* text = MessageValueText.Get();
    auto* time = TimeValueText.Get();
    auto* mark = NotStoredText.Get();
    const float column = kPadding + kPicture + kPadding;
    // A hidden mark counts as 0, so it cannot widen the bubble.
    const float widest = std::max({WidestLine(name), WidestLine(text), WidestLine(time), mark && mark->GetObject()->ActiveSelf() ? WidestLine(mark) : 0.0f});
    // The column is 10 + 32 + 10 = 52. A widest line of 100 gives 52 + 100 + 10 + 1 = 163 and a
    // text width of 101; one of 300 is cut to 280, leaving 218 to wrap in. The extra 1 keeps the
    // widest line from wrapping through rounding.
    const float bubbleWidth = std::clamp(column + widest + kPadding + 1, kMinBubbleWidth, kMaxBubbleWidth);
    const float textWidth = bubbleWidth - column - kPadding;

    // From here y runs down the bubble. With heights of 16 for the name, 32 for the text and 14
    // for the time, and no mark, it ends at 10 + 16 + 2 + 32 + 2 + 14 + 10 = 86.
    float y = kPadding;
    const float nameHeight = LinesHeight(name, textWidth);
    PlaceTop(name, column, y, textWidth, nameHeight);
    y += nameHeight + 2;
    const float textHeight = LinesHeight(text, textWidth);
    PlaceTop(text, column, y, textWidth, textHeight);
    y += textHeight + 2;
    if (mark && mark->GetObject()->ActiveSelf()) {
        const float markHeight = LinesHeight(mark, textWidth);
        PlaceTop(mark, column, y, textWidth, markHeight);
        y += markHeight + 2;
    }
    const float timeHeight = LinesHeight(time, textWidth);
    PlaceTop(time, column, y, textWidth, timeHeight);
    y += timeHeight + kPadding;
    // Never lower than the picture with its padding, which is 52.
    const float bubbleHeight = std::max(y, kPadding + kPicture + kPadding);

    if (auto* bubble = Bubble.Get()) {
        bubble->Rect().SetAnchors({0, 0}, {0, 0});
        bubble->Rect().SetOffsets({0, 0}, {bubbleWidth, bubbleHeight});
    }
    // The row is 8 higher than its bubble, which keeps neighbouring bubbles apart.
    if (auto* row = RowSize.Get()) row->SetPreferredSize(-1, bubbleHeight + kRowGap);
}
