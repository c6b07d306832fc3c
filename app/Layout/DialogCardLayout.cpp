/*
 * Builds a dialog's object tree under the given parent and hands its parts to a DialogCard
 * component, which is how the texts and buttons are reached afterwards. The texts start empty and
 * the buttons unlabelled. Title, message and buttons are children of the root beside the card, not
 * inside it. The message and choice dialogs differ only in name and button count.
 */
#include "app/Layout/DialogCardLayout.h"

#include "app/Items/DialogCard.h"
#include "app/Layout/LayoutKit.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"

engine::Object* BuildDialogCard(engine::Object& parent, std::string name, int buttonCount) {
    const Theme& theme = Theme::Current();
    auto* root = kit::Stretch(parent, std::move(name));
    // The cover takes every press beneath the card.
    kit::Fill(*root, "Busy");
    auto* card = root->CreateChild("Card");
    kit::Fill(*card, "Surface", 14)->RaycastTarget = false;

    auto* dialog = root->AddComponent<DialogCard>();
    dialog->Card = card;
    dialog->Gap = theme.Size("Spacing", 12);
    auto* title = kit::Label(*root, "Title", "", 18, "Text", engine::HorizontalAlign::Center, true);
    title->SetWrap(true);
    dialog->TitleText = title;
    auto* message = kit::Label(*root, "Message", "", 15, "Text", engine::HorizontalAlign::Center);
    message->SetWrap(true);
    message->SetAlignment(engine::HorizontalAlign::Center, engine::VerticalAlign::Top);
    dialog->MessageText = message;
    for (int i = 0; i < buttonCount; ++i) {
        bool first = i == 0;
        // The order matters, since a button is known by its index: i = 0 gives "Button1", the only
        // one in the primary colour.
        dialog->Buttons.push_back(kit::TextButton(*root, "Button" + std::to_string(i + 1), "", first ? "Primary" : "Line",
                                                  first ? "OnPrimary" : "Text"));
    }
    return root;
}
