/*
 * Reads widgets for the automation driver and acts on them, mostly by passing the call to the
 * scene's layout, its event system or the widget component found on the object. The reachability
 * check carries the real logic: it lays out, scrolls, clips the control's rectangle and then
 * hit-tests it. Clicks and keys go through the event system, while typing, selecting and toggling
 * call the component directly and do not test reachability themselves. Functions that can fail
 * answer with a phrase without a subject, such as "is hidden"; an empty text means success.
 */
#include "engine/automation/WidgetAccess.h"

#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/LayoutSystem.h"
#include <algorithm>
#include <cstdio>

#include "engine/widgets/Dropdown.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollIntoView.h"
#include "engine/widgets/ScrollRect.h"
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

// Only the primary widget's priority counts; other widgets on the same object are not asked.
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

namespace {

std::string Describe(const Rect& r) {
    char buffer[96];
    // Rounds to whole pixels: x 10, y 20.4, width 100 and height 40 give "(10,20 100x40)".
    std::snprintf(buffer, sizeof buffer, "(%.0f,%.0f %.0fx%.0f)", static_cast<double>(r.x), static_cast<double>(r.y),
                  static_cast<double>(r.width), static_cast<double>(r.height));
    return buffer;
}

} // namespace

bool ScrollIntoView(Scene&, const Object& object) { return engine::ScrollIntoView(object); }

std::string Unreachable(Scene& scene, Object& control) {
    if (!control.ActiveInHierarchy()) return "is hidden";
    // The rectangle is read only after layout and scrolling, since either can move the control.
    UpdateLayout(scene);
    ScrollIntoView(scene, control);
    const Rect rect = control.WorldRect();
    // Where it can show: the window, its scroll views and the masks above it.
    Rect room{0, 0, scene.ScreenWidth(), scene.ScreenHeight()};
    for (ScrollRect* scroll : ScrollViewsAround(control)) room = Intersect(room, scroll->ViewportWorldRect());
    if (auto clip = ClipRectOf(control)) room = Intersect(room, *clip);
    if (room.width <= 0 || room.height <= 0) return "lies outside the window at " + Describe(rect);
    const Rect shown = Intersect(rect, room);
    constexpr float kSlack = 0.5f;
    // A control larger than its room only has to fill it: 900 high in a room of 600 needs 599.5
    // showing. One 40 high needs 39.5, so rounding in the layout does not fail it.
    if (shown.width < std::min(rect.width, room.width) - kSlack || shown.height < std::min(rect.height, room.height) - kSlack)
        return "shows only " + Describe(shown) + " of " + Describe(rect) + " in the room it has " + Describe(room);
    Object* hit = HitTest(scene, shown.Center());
    // A hit on a descendant, such as a label inside a button, counts as the control itself.
    if (hit != &control && (!hit || !hit->IsDescendantOf(&control)))
        return hit ? "is covered by " + hit->Path() : "takes no pointer at " + Describe(shown);
    return "";
}

std::vector<Object*> UsableControls(Object& from) {
    std::vector<Object*> controls;
    std::vector<Object*> stack{&from};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        // Skipping here drops the whole subtree, because the children are not pushed.
        if (!o->ActiveSelf() || o->IsDestroyed()) continue;
        if (HasInteractiveWidget(*o) && IsInteractable(*o)) controls.push_back(o);
        // Pushed last to first so that the first child is popped next, and its whole subtree comes
        // before its siblings.
        for (auto it = o->Children().rbegin(); it != o->Children().rend(); ++it) stack.push_back(it->get());
    }
    return controls;
}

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
    // Indexes start at 0, so with 3 options index 3 is already refused and the selection stays as
    // it was.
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
void PressKey(Scene& scene, Key key, KeyModifiers modifiers) { EventSystem::Of(scene).PressKey(key, modifiers); }

} // namespace engine::automation
