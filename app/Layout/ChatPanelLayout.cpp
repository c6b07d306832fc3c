// The chat screen between the two bars: the rows in a vertical scroll view,
// under them the line that tells a send's state, the input and the send
// button. The content ("Parent") is what the keyboard lifts.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/ChatPanel.h"
#include "engine/layout/ContentSizeFitter.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollRect.h"

// Adds the ChatPanel component first and fills its fields as the widgets come into being. The
// list, the status line and the input bar are stacked by fixed offsets from the content's lower
// edge, so a change to one height has to go through the two constants below.
engine::Object* BuildChatPanel(engine::Object& parent) {
    const auto& theme = Theme::Current();
    auto* root = kit::Stretch(parent, "ChatPanel");
    kit::Fill(*root, "Background");
    auto* panel = root->AddComponent<ChatPanel>();
    // The send handlers hold this reference instead of the bare pointer and skip the call when it
    // yields null.
    engine::Ref<ChatPanel> self(panel);
    // Anchors first, then offsets from them, with y running down. With the default bars, a parent
    // 640 high gives a content from 56 to 576.
    auto* content = kit::Box(*root, "Content", {0, 0}, {1, 1}, {0, theme.Size("TopBarHeight", 56)}, {0, -theme.Size("BottomBarHeight", 64)});
    // A readable column on a wide window.
    engine::ui::MaxWidth(*content, theme.Size("PageMaxWidth", 760));
    panel->Parent = content;

    constexpr float inputBar = 64;
    constexpr float statusLine = 22;
    // The list ends 64 + 22 = 86 above the content's lower edge. The status line takes the next 22
    // and the input bar the last 64.
    auto* scrollObject = kit::Box(*content, "MessageScroll", {0, 0}, {1, 1}, {0, 0}, {0, -(inputBar + statusLine)});
    // Clear, but hit: drags between rows move the list.
    scrollObject->AddComponent<engine::Image>()->SetColor(engine::Color::Clear());
    auto* scroll = scrollObject->AddComponent<engine::ScrollRect>();
    auto* viewport = kit::Stretch(*scrollObject, "Viewport");
    viewport->AddComponent<engine::RectMask>();
    auto* rows = viewport->CreateChild("MessageItemContent");
    // Tied to the viewport's top edge with the pivot there as well, so the list grows downwards as
    // rows are added. The width follows the viewport and the height is fitted to the rows.
    rows->Rect().SetAnchorMin({0, 0});
    rows->Rect().SetAnchorMax({1, 0});
    rows->Rect().SetPivot({0, 0});
    auto* column = engine::ui::VerticalGroup(*rows, 0, {0, 8, 0, 8});
    column->SetChildControlSize(true, true);
    // Spare width goes to the rows but spare height does not, so a few short messages are not
    // pulled apart to fill the column.
    column->SetChildForceExpand(true, false);
    engine::ui::FitContent(*rows, false, true);
    scroll->SetViewport(viewport);
    scroll->SetContent(rows);
    scroll->SetDirections(false, true);
    panel->ScrollRect = scroll;
    panel->MessageItemContent = rows;

    auto* status = kit::Box(*content, "SendStatusText", {0, 1}, {1, 1}, {16, -(inputBar + statusLine)}, {-16, -inputBar});
    auto* statusText = status->AddComponent<engine::Text>();
    statusText->SetFontSize(12);
    statusText->SetColor(theme.Color("Error"));
    statusText->SetAlignment(engine::HorizontalAlign::Left, engine::VerticalAlign::Middle);
    statusText->SetWrap(false);
    statusText->SetOverflow(engine::TextOverflow::Ellipsis);
    // Hidden at first. Its 22 stay reserved, so the list does not jump when the line appears.
    status->SetActive(false);
    panel->SendStatusText = statusText;

    auto* bar = kit::Box(*content, "InputBar", {0, 1}, {1, 1}, {0, -inputBar}, {0, 0});
    kit::Fill(*bar, "Surface");
    auto* input = engine::ui::Input(*bar, "MessageInputField", "Write to the shop");
    // The right inset of 96 leaves room for the send button: 76 wide, 12 from the edge, with a gap
    // of 8. The insets of 10 above and below make the field 44 high, like the button.
    engine::ui::Place(*input->GetObject()).Stretch(12, 10, 96, 10);
    if (auto* background = input->GetObject()->GetComponent<engine::Image>()) {
        background->SetColor(theme.Color("Background"));
        background->SetCornerRadius(theme.Size("ButtonRadius", 10));
    }
    input->Placeholder()->SetColor(theme.Color("Placeholder"));
    input->TextComponent()->SetColor(theme.Color("Text"));
    panel->MessageInputField = input;
    // Submitting the field and pressing the button run the same method. The submitted text is
    // ignored here.
    input->OnSubmit.AddListener([self](const std::string&) {
        if (auto* p = self.Get()) p->SendNewMessage();
    });

    auto* send = kit::TextButton(*bar, "SendButton", "Send", "Primary", "OnPrimary");
    engine::ui::Place(*send->GetObject()).Fixed({1, 0.5f}, {-12, 0}, {76, 44});
    send->OnClick.AddListener([self] {
        if (auto* p = self.Get()) p->SendNewMessage();
    });
    panel->SendButton = send;
    return root;
}
