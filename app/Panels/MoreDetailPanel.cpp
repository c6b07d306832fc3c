#include "app/Panels/MoreDetailPanel.h"

#include "engine/anim/Animator.h"
#include "engine/input/EventSystem.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Templates.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

void MoreDetailPanel::Initialize() {
    if (!Animator) Animator = GetObject()->GetComponent<engine::Animator>();
    if (auto* animator = Animator.Get()) {
        // The slides report their end here.
        animator->OnClipEnd.AddListener(this, [this](const std::string&) { OnSlideDone(); });
    }
    if (auto* hide = HideButton.Get()) hide->GetObject()->SetActive(IsActive);
    _buttonTemplate = GuiManager::Instance()->GetTemplate("MoreDetailButton");
    if (!_buttonTemplate) {
        engine::Debug::LogError("[MoreDetailPanel] No template of the name MoreDetailButton is configured");
        return;
    }
    auto* parent = MoreDetailButtonParent.Get();
    if (!parent) return;
    for (auto& item : MoreDetailItemList)
        if (item) item->Create(*_buttonTemplate, *parent);
}

// Only starts the slide: IsActive and the hide button change in Toggle, so a direct call leaves
// both as they were.
void MoreDetailPanel::Activate(PanelCallback) {
    if (auto* animator = Animator.Get()) animator->SetTrigger("Slide In");
}

void MoreDetailPanel::Deactivate(PanelCallback) {
    if (auto* animator = Animator.Get()) animator->SetTrigger("Slide Out");
}

void MoreDetailPanel::Toggle(std::function<void()> onSlideDoneAction) {
    _onSlideDoneAction = std::move(onSlideDoneAction);
    if (IsActive) Deactivate(nullptr);
    else Activate(nullptr);
    IsActive = !IsActive;
    if (auto* hide = HideButton.Get()) hide->GetObject()->SetActive(IsActive);
    // The back key closes the open menu before the screen beneath hears it.
    auto& events = engine::EventSystem::Of(GetScene());
    if (IsActive)
        events.AddBackKeyConsumer(this, [this] {
            if (IsActive) Toggle(nullptr);
            return true;
        });
    else
        events.RemoveBackKeyConsumer(this);
}

void MoreDetailPanel::OnSlideDone() {
    if (_onSlideDoneAction) _onSlideDoneAction();
}

void MoreDetailPanel::SetCounterText(const std::string& text) {
    for (auto& item : MoreDetailItemList)
        if (item) item->SetCounter(text);
}
