#pragma once
// What the automation driver needs from the widgets: reading them as a person
// sees them and acting on them as a person would.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/input/Keys.h"

namespace engine {
class Scene;
}

namespace engine::automation {

struct WidgetInfo {
    std::string Kind;
    std::string Value;
    bool Interactable = true;
};

std::vector<WidgetInfo> DescribeWidgets(const Object& object);
// The widget a person acts on at this object (button, input, ...); nothing when none.
bool HasInteractiveWidget(const Object& object);
bool IsInteractable(const Object& object);
std::optional<std::string> ReadText(const Object& object);

void UpdateLayout(Scene& scene);
// Scrolls the scroll views the object lies in (the innermost first) as far
// as it takes to show it, as a person scrolls to what they want to use, and
// lays out again; false when none had to move.
bool ScrollIntoView(Scene& scene, const Object& object);
// Whether a person can reach the control: scrolled into view, the whole of
// it lies inside the window and its scroll views (or, taller than they
// are, fills them) and it takes the pointer in the middle of what shows.
// An empty text when so, else what stands in the way.
std::string Unreachable(Scene& scene, Object& control);
// The active controls below the object a person can use now, in tree order.
std::vector<Object*> UsableControls(Object& from);
// The topmost object that takes the pointer at that point.
Object* HitTest(Scene& scene, Vec2 point);
void Click(Scene& scene, Vec2 point);
// Each returns an empty text on success, else what went wrong.
std::string TypeInto(Object& object, const std::string& text);
std::string SelectIndex(Object& object, int index);
std::string SetToggle(Object& object, bool on);
void PressBackKey(Scene& scene);
// Down and up, dispatched in the next frame's input stage.
void PressKey(Scene& scene, Key key, KeyModifiers modifiers = {});

} // namespace engine::automation
