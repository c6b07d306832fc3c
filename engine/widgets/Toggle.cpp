#include "engine/widgets/Toggle.h"

#include "engine/core/Object.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/WidgetText.h"

namespace engine {

// --- group ------------------------------------------------------------------------

bool ToggleGroup::AnyTogglesOn() const { return ActiveToggle() != nullptr; }

Toggle* ToggleGroup::ActiveToggle() const {
    for (auto& ref : _toggles)
        if (auto* t = ref.Get(); t && t->IsOn()) return t;
    return nullptr;
}

void ToggleGroup::Register(Toggle* toggle) {
    for (auto& ref : _toggles)
        if (ref.Get() == toggle) return;
    _toggles.emplace_back(toggle);
}

void ToggleGroup::Unregister(Toggle* toggle) {
    // Empty refs are swept out on the same pass.
    std::erase_if(_toggles, [toggle](const Ref<Toggle>& ref) { return !ref || ref.Get() == toggle; });
}

void ToggleGroup::TurnOthersOff(Toggle* on) {
    // Walks a copy, because SetIsOn runs listeners, and one that changes the group's membership
    // would otherwise alter the vector under the loop.
    auto toggles = _toggles;
    for (auto& ref : toggles)
        if (auto* t = ref.Get(); t && t != on) t->SetIsOn(false);
}

// --- toggle -----------------------------------------------------------------------

Toggle::~Toggle() {
    if (auto* group = _group.Get()) group->Unregister(this);
}

std::string Toggle::DescribeValue() const {
    std::string state = _isOn ? "on" : "off";
    if (auto label = ReadableText(); label && !label->empty()) return state + " " + *label;
    return state;
}

std::optional<std::string> Toggle::ReadableText() const { return FirstTextBelow(*GetObject()); }

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    if (_isOn == on) return;
    _isOn = on;
    UpdateCheckmark();
    // The others go off before this toggle's own listeners run, so those see the outcome for the
    // whole group.
    if (on)
        if (auto* group = _group.Get()) group->TurnOthersOff(this);
    if (notify) OnValueChanged.Invoke(on);
}

void Toggle::SetCheckmark(Graphic* graphic) {
    _checkmark = graphic;
    UpdateCheckmark();
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (auto* old = _group.Get()) old->Unregister(this);
    _group = group;
    if (group) {
        group->Register(this);
        // A toggle that joins while on wins over a member that was on before.
        if (_isOn) group->TurnOthersOff(this);
    }
}

void Toggle::UpdateCheckmark() {
    if (auto* mark = _checkmark.Get()) mark->SetEnabled(_isOn);
    Touch();
}

void Toggle::OnPointerClick(const PointerEvent&) { Activate(); }

bool Toggle::Activate() {
    if (!IsInteractable()) return true;
    auto* group = _group.Get();
    if (_isOn && group && !group->AllowSwitchOff) return true;
    SetIsOn(!_isOn);
    return true;
}

} // namespace engine
