#pragma once
// An on/off control. Its checkmark graphic is drawn only while it is on. In a
// group, turning one toggle on turns the others off.

#include <vector>

#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"
#include "engine/widgets/Selectable.h"

namespace engine {

class Graphic;
class Toggle;

class ToggleGroup : public Component {
public:
    // Whether clicking the toggle that is on may turn it off (leaving none on).
    bool AllowSwitchOff = false;
    bool AnyTogglesOn() const;
    Toggle* ActiveToggle() const;

private:
    friend class Toggle;
    void Register(Toggle* toggle);
    void Unregister(Toggle* toggle);
    void TurnOthersOff(Toggle* on);
    std::vector<Ref<Toggle>> _toggles;
};

class Toggle : public Selectable {
public:
    ~Toggle() override;
    const char* Kind() const override { return "Toggle"; }
    std::string DescribeValue() const override;
    std::optional<std::string> ReadableText() const override;

    bool IsOn() const { return _isOn; }
    // OnValueChanged runs when the state changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    Graphic* Checkmark() const { return _checkmark.Get(); }
    void SetCheckmark(Graphic* graphic);
    ToggleGroup* Group() const { return _group.Get(); }
    void SetGroup(ToggleGroup* group);

    ListenerList<bool> OnValueChanged;

    void OnPointerClick(const PointerEvent&) override;
    // Flips it as a click does (the one on in a group stays on unless it may switch off).
    bool Activate() override;

private:
    void Set(bool on, bool notify);
    void UpdateCheckmark();
    bool _isOn = false;
    Ref<Graphic> _checkmark;
    Ref<ToggleGroup> _group;
};

} // namespace engine
