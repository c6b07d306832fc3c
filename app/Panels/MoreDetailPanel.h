#pragma once
// The side menu of the top bar. It is never hidden: it slides in ("Slide In")
// and out ("Slide Out") with its animator, and the end of a slide runs the
// action stored by the last Toggle. Its entries come from the settings.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Items/MoreDetailItem.h"
#include "app/Panels/BasePanel.h"

namespace engine {
class Animator;
class Button;
struct NamedTemplate;
} // namespace engine

class MoreDetailPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(MoreDetailPanel)

    // Taken from the menu's own object at initialisation when not set.
    engine::Ref<engine::Animator> Animator;
    bool IsActive = false; // true while the menu is open
    engine::Ref<engine::Object> MoreDetailButtonParent;
    engine::Ref<engine::Button> HideButton; // visible exactly while the menu is open
    std::vector<std::shared_ptr<MoreDetailItem>> MoreDetailItemList;

    // Takes the animator and the side-menu button template and creates one
    // button per entry, in order. The menu object is never hidden.
    void Initialize() override;
    // Sets the trigger "Slide In"; the callback is not called.
    void Activate(PanelCallback onActivated) override;
    // Sets the trigger "Slide Out"; the callback is not called.
    void Deactivate(PanelCallback onDeactivated) override;
    // Stores the action for the end of the slide (also an empty one), slides
    // out when open and in otherwise, and flips IsActive. While it is open the
    // back key closes it.
    void Toggle(std::function<void()> onSlideDoneAction);
    // Runs the stored action; called when a slide animation ends.
    void OnSlideDone();
    // The counter of every entry that has one.
    void SetCounterText(const std::string& text);

private:
    const engine::NamedTemplate* _buttonTemplate = nullptr;
    std::function<void()> _onSlideDoneAction;
};
