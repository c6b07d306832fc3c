// The file picker as a panel: a title bar with the way up and cancel, the
// path line with its open button, a line for what was refused, and the
// list of the folder's entries, one row each.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Text.h"
#include "platform/host/FileBrowser.h"

namespace {

// These heights are added up from the top of the card to place the path line, the message and the
// list, so changing one moves what comes below it.
constexpr float kBar = 56;
constexpr float kPathLine = 44;
constexpr float kMessageLine = 28;
constexpr float kInset = 12;

// Makes one row with an empty text and returns its parts for the caller to fill. The row gets no
// position or height here. The parts are returned by position, so their order must match the
// members of Row.
platform::FileBrowser::Row BuildRow(engine::Object& content) {
    const auto& theme = Theme::Current();
    auto* row = content.CreateChild("Row");
    auto* background = kit::Fill(*row, "Surface");
    auto* button = row->AddComponent<engine::Button>();
    button->SetTargetGraphic(background);
    auto* line = kit::Band(*row, "Line", -1);
    // The line does not take the pointer, so a press on it still belongs to the row's button.
    kit::Fill(*line, "Line")->RaycastTarget = false;
    auto* label = kit::Label(*row, "Text", "", theme.Size("ListText", 16), "Text", engine::HorizontalAlign::Left);
    engine::ui::Place(*label->GetObject()).Stretch(16, 0, 16, 0);
    label->SetWrap(false);
    // A long name stays on one line and ends in an ellipsis instead of running out of its row.
    label->SetOverflow(engine::TextOverflow::Ellipsis);
    return {row, button, background, label};
}

} // namespace

// Builds the frame of the picker and hands its parts over at the end. No folder is read here and
// the list starts empty; rows are made through RowBuilder.
engine::Object* BuildFileBrowser(engine::Object& parent) {
    const auto& theme = Theme::Current();
    auto* root = kit::Stretch(parent, "FileBrowser");
    // Dims and blocks whatever lies beneath, in the landscape view too.
    kit::Fill(*root, "Busy");
    // The component sits on the root, not the card, so the dimming cover belongs to the same
    // object as the picker.
    auto* picker = root->AddComponent<platform::FileBrowser>();

    auto* card = kit::Stretch(*root, "Card");
    kit::Fill(*card, "Background");
    // On a wide window a column over the dimmed screen rather than a sheet across it.
    engine::ui::MaxWidth(*card, theme.Size("PageMaxWidth", 760));

    auto* bar = kit::Band(*card, "Bar", kBar);
    kit::Fill(*bar, "Primary");
    auto* up = kit::TextButton(*bar, "UpButton", "Up", "Primary", "OnPrimary");
    engine::ui::Place(*up->GetObject()).Left(64, 4).Inset(6, 6);
    auto* cancel = kit::TextButton(*bar, "CancelButton", "Cancel", "Primary", "OnPrimary");
    engine::ui::Place(*cancel->GetObject()).Right(84, 4).Inset(6, 6);
    // Keeps the title clear of the buttons: 4 + 64 + 4 = 72 on the left and 4 + 84 + 4 = 92 on the
    // right.
    auto* titleBox = kit::Box(*bar, "Title", {0, 0}, {1, 1}, {72, 0}, {-92, 0});
    auto* title = kit::Label(*titleBox, "Text", "Choose a file", 16, "OnPrimary", engine::HorizontalAlign::Center, true);
    title->SetWrap(false);
    title->SetOverflow(engine::TextOverflow::Ellipsis);

    auto* pathRow = kit::Box(*card, "PathRow", {0, 0}, {1, 0}, {kInset, kBar + kInset}, {-kInset, kBar + kInset + kPathLine});
    auto* path = engine::ui::Input(*pathRow, "PathInputField", "A folder or a file", engine::ContentType::Standard);
    // The right inset of 80 holds the open button, 72 wide, and a gap of 8.
    engine::ui::Place(*path->GetObject()).Stretch(0, 0, 80, 0);
    if (auto* background = path->GetObject()->GetComponent<engine::Image>()) {
        background->SetColor(theme.Color("Surface"));
        background->SetCornerRadius(theme.Size("ButtonRadius", 10));
    }
    path->TextComponent()->SetColor(theme.Color("Text"));
    path->Placeholder()->SetColor(theme.Color("Placeholder"));
    auto* open = kit::TextButton(*pathRow, "OpenButton", "Open", "Primary", "OnPrimary");
    engine::ui::Place(*open->GetObject()).Right(72, 0);

    // 56 + 12 + 44 + 4 = 116, so the message runs from 116 to 144 and the list starts at 148.
    const float messageTop = kBar + kInset + kPathLine + 4;
    auto* messageBox = kit::Box(*card, "MessageText", {0, 0}, {1, 0}, {kInset, messageTop}, {-kInset, messageTop + kMessageLine});
    auto* message = messageBox->AddComponent<engine::Text>();
    message->SetFontSize(14);
    message->SetColor(theme.Color("Error"));
    message->SetAlignment(engine::HorizontalAlign::Left, engine::VerticalAlign::Middle);
    // Hidden until there is something to say. The list's top already allows for its height, so
    // showing it moves nothing.
    messageBox->SetActive(false);

    const float listTop = messageTop + kMessageLine + 4;
    // Anchored to all four sides with an offset only at the top, so the list takes whatever height
    // the card has left.
    auto* listBox = kit::Box(*card, "List", {0, 0}, {1, 1}, {0, listTop}, {0, 0});
    kit::Fill(*listBox, "Surface");
    auto* scroll = listBox->AddComponent<engine::ScrollRect>();
    auto* viewport = kit::Stretch(*listBox, "Viewport");
    viewport->AddComponent<engine::RectMask>();
    // Gets no layout group or size fitter, unlike the chat's list, so whoever adds rows has to
    // place them and set this object's height.
    auto* content = viewport->CreateChild("Content");
    scroll->SetViewport(viewport);
    scroll->SetContent(content);
    scroll->SetDirections(false, true);

    picker->Card = card;
    picker->TitleText = title;
    picker->PathInputField = path;
    picker->MessageText = message;
    picker->List = scroll;
    picker->UpButton = up;
    picker->OpenButton = open;
    picker->CancelButton = cancel;
    // Passing the function lets the picker create rows when it needs them while their look stays
    // defined here.
    picker->RowBuilder = BuildRow;
    picker->RowColor = theme.Color("Surface");
    picker->HighlightColor = theme.Color("Line");
    // Folders and files share one text colour, so the colour does not tell them apart.
    picker->FolderTextColor = theme.Color("Text");
    picker->FileTextColor = theme.Color("Text");
    return root;
}
