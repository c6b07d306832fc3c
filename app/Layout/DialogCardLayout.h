#pragma once
// The look shared by the dialog templates: a dimmed cover over the screen, a
// rounded card, a bold title, a wrapped message and buttons stacked at the
// card's foot, the first one in the primary colour.

#include <string>

namespace engine {
class Object;
}

engine::Object* BuildDialogCard(engine::Object& parent, std::string name, int buttonCount);
