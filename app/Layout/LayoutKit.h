#pragma once
// Small building blocks that keep the template files short: boxes placed by
// anchors, filled backgrounds, labels and buttons in the theme's look.

#include <string>

#include "app/Layout/Theme.h"
#include "engine/core/Object.h"
#include "engine/widgets/Text.h"

namespace engine {
class Image;
class Button;
class Slider;
} // namespace engine

namespace engine {
class Dropdown;
}

namespace kit {

// A child that fills its parent.
engine::Object* Stretch(engine::Object& parent, std::string name);
// A child placed by anchors (fractions of the parent, y down) and pixel offsets.
engine::Object* Box(engine::Object& parent, std::string name, engine::Vec2 anchorMin, engine::Vec2 anchorMax,
                    engine::Vec2 offsetMin = {0, 0}, engine::Vec2 offsetMax = {0, 0});
// A box of fixed size whose top-left corner is at (x, y) from the parent's top-left.
engine::Object* At(engine::Object& parent, std::string name, float x, float y, float width, float height);
// A full-width band at the top (height > 0) or bottom (height < 0) of the parent.
engine::Object* Band(engine::Object& parent, std::string name, float height);

engine::Image* Fill(engine::Object& object, const std::string& colorName, float cornerRadius = 0);
engine::Text* Label(engine::Object& parent, std::string name, std::string text, float size, const std::string& colorName,
                    engine::HorizontalAlign align = engine::HorizontalAlign::Center, bool bold = false);
// A rounded button with a centred label; returns the button (its object is named name).
engine::Button* TextButton(engine::Object& parent, std::string name, std::string label, const std::string& fillColor,
                           const std::string& textColor);
// A thin progress bar: background, fill that follows the value; not operable by the user.
engine::Slider* ProgressBar(engine::Object& parent, std::string name);

// The theme's look for the open list of a drop-down: the surface with a line
// round it and a shadow below, the chosen option in the highlight colour.
void StyleDropdownList(engine::Dropdown& dropdown);

} // namespace kit
