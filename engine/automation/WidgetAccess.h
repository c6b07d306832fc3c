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
// The topmost object that takes the pointer at that point.
Object* HitTest(Scene& scene, Vec2 point);
void Click(Scene& scene, Vec2 point);
// Each returns an empty text on success, else what went wrong.
std::string TypeInto(Object& object, const std::string& text);
std::string SelectIndex(Object& object, int index);
std::string SetToggle(Object& object, bool on);
void PressBackKey(Scene& scene);
// Down and up, dispatched in the next frame's input stage.
void PressKey(Scene& scene, Key key);

} // namespace engine::automation
