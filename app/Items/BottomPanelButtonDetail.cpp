/*
 * Turns a configured bar entry into a live button. CreateButton instantiates the template, keeps
 * references to its button, icon and label, and connects the click; Colour paints through those
 * references and skips whichever was not found. The selection is shared by the whole bar in
 * BottomPanel::CurrentButton, which ChangeColor moves from entry to entry. The entry must be held
 * by a shared_ptr before CreateButton runs, or the click handlers find nothing to lock and do
 * nothing.
 */
#include "app/Items/BottomPanelButtonDetail.h"

#include "app/Managers/GuiManager.h"
#include "app/Panels/BottomPanel.h"
#include "engine/core/Object.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

void BottomPanelButtonDetail::CreateButton(engine::Object& parent, const engine::NamedTemplate& buttonTemplate,
                                           std::function<void(const std::string&)> onClick) {
    auto* root = engine::Instantiate(buttonTemplate, parent);
    auto* button = root ? root->GetComponentInChildren<engine::Button>(true) : nullptr;
    if (!button) {
        engine::Debug::LogError("[BottomPanelButtonDetail] The template " + buttonTemplate.Name + " does not make a button");
        if (root) engine::Destroy(root);
        return;
    }
    root->SetName(MenuName);
    _button = button;
    engine::Object* own = button->GetObject();

    // The icon: the first image inside the button that is not on its own object.
    std::vector<engine::Image*> images;
    own->GetComponentsInChildren(images, true);
    for (auto* image : images)
        if (image->GetObject() != own) {
            _icon = image;
            break;
        }
    if (auto* icon = _icon.Get(); icon && IconSprite) {
        // A sprite of 64 by 32 gives the ratio 2.0; a height of 0 counts as 1, so there is no
        // division by zero.
        if (auto* keeper = icon->GetObject()->GetComponent<engine::AspectRatioFitter>())
            keeper->SetAspectRatio(static_cast<float>(IconSprite->Width) / static_cast<float>(IconSprite->Height > 0 ? IconSprite->Height : 1));
        icon->SetSprite(IconSprite);
        icon->SetNativeSize();
    }

    // Both listeners hold a weak pointer. OnClickEvent is a member of this entry, so a shared_ptr
    // captured there would make the entry keep itself alive.
    std::weak_ptr<BottomPanelButtonDetail> self = weak_from_this();
    OnClickEvent.AddListener([self] {
        if (auto detail = self.lock()) detail->ChangeColor();
    });

    if (auto* counter = own->Find("Counter")) {
        counter->SetActive(IsCounter);
        CounterText = counter->GetComponentInChildren<engine::Text>(true);
    }
    if (auto* label = own->Find("Text"))
        if (auto* text = label->GetComponent<engine::Text>()) {
            text->SetText(MenuName);
            _label = text;
        }

    // The locked pointer keeps the entry alive until both calls are done, even if onClick makes
    // the bar drop it.
    button->OnClick.AddListener([self, onClick = std::move(onClick)] {
        auto detail = self.lock();
        if (!detail) return;
        if (onClick) onClick(detail->ScreenName());
        detail->OnClickEvent.Invoke();
    });
}

void BottomPanelButtonDetail::ChangeColor() {
    auto* bar = GuiManager::Instance() ? GuiManager::Instance()->GetPanel<BottomPanel>() : nullptr;
    if (!bar) return;
    // The old selection is repainted first. When the selected button is clicked again, both are
    // the same entry, and the reverse order would leave it in the default colours.
    if (auto previous = BottomPanel::CurrentButton.lock()) previous->Colour(bar->DefaultButtonColor, bar->DefaultLabelColor);
    BottomPanel::CurrentButton = weak_from_this();
    Colour(bar->SelectedButtonColor, bar->SelectedButtonColor);
}

// Only repaints: CurrentButton stays as it is, so this entry can still be the one that the next
// ChangeColor treats as previous.
void BottomPanelButtonDetail::ResetColor() {
    auto* bar = GuiManager::Instance() ? GuiManager::Instance()->GetPanel<BottomPanel>() : nullptr;
    if (!bar) return;
    Colour(bar->DefaultButtonColor, bar->DefaultLabelColor);
}

void BottomPanelButtonDetail::Colour(const engine::Color& icon, const engine::Color& label) {
    if (auto* image = _icon.Get()) image->SetColor(icon);
    if (auto* text = _label.Get()) text->SetColor(label);
}
