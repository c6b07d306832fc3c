#include "engine/automation/WidgetAccess.h"

#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetText.h"

namespace engine::automation {

std::vector<WidgetInfo> DescribeWidgets(const Object& object) {
    std::vector<WidgetInfo> out;
    // The widget that describes the object first, then the others.
    const Widget* primary = PrimaryWidget(object);
    if (primary) out.push_back({primary->Kind(), primary->DescribeValue(), primary->IsInteractable()});
    for (auto& component : object.Components())
        if (auto* widget = dynamic_cast<const Widget*>(component.get()); widget && widget != primary)
            out.push_back({widget->Kind(), widget->DescribeValue(), widget->IsInteractable()});
    return out;
}

bool HasInteractiveWidget(const Object& object) {
    auto* widget = PrimaryWidget(object);
    return widget && widget->DescribePriority() >= 2;
}

bool IsInteractable(const Object& object) {
    auto* widget = PrimaryWidget(object);
    return widget && widget->IsEnabled() && widget->IsInteractable();
}

std::optional<std::string> ReadText(const Object& object) { return WidgetText(object); }

void UpdateLayout(Scene& scene) { layout::UpdateNow(scene); }

Object* HitTest(Scene& scene, Vec2 point) { return EventSystem::Of(scene).HitTest(point); }

void Click(Scene& scene, Vec2 point) { EventSystem::Of(scene).Click(point); }

std::string TypeInto(Object& object, const std::string& text) {
    auto* input = object.GetComponent<InputField>();
    if (!input) return "is not an input field";
    input->TypeText(text);
    return "";
}

std::string SelectIndex(Object& object, int index) {
    auto* dropdown = object.GetComponent<Dropdown>();
    if (!dropdown) return "is not a drop-down";
    if (index >= static_cast<int>(dropdown->Options().size()))
        return "has " + std::to_string(dropdown->Options().size()) + " options, no index " + std::to_string(index);
    dropdown->SetValue(index);
    return "";
}

std::string SetToggle(Object& object, bool on) {
    auto* toggle = object.GetComponent<Toggle>();
    if (!toggle) return "is not a toggle";
    toggle->SetIsOn(on);
    return "";
}

void PressBackKey(Scene& scene) { EventSystem::Of(scene).PressKey(Key::Escape); }
void PressKey(Scene& scene, Key key) { EventSystem::Of(scene).PressKey(key); }

} // namespace engine::automation
