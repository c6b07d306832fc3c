#pragma once
// What the order screens' templates share: a text on a box of its own.

#include <string>

#include "app/Layout/LayoutKit.h"

namespace kit {

// A box placed by anchors and offsets, carrying a text directly (the box's
// name is the text's path).
engine::Text* TextBox(engine::Object& parent, std::string name, engine::Vec2 anchorMin, engine::Vec2 anchorMax, engine::Vec2 offsetMin,
                      engine::Vec2 offsetMax, float size, const std::string& colorName, bool bold = false,
                      engine::HorizontalAlign align = engine::HorizontalAlign::Left);

} // namespace kit
