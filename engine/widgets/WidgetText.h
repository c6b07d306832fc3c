#pragma once
// What a person reads on an object, and which widget describes it.

#include <optional>
#include <string>

namespace engine {

class Object;
class Widget;

// A Text: its text; an InputField: its text as shown (masked for passwords);
// a Dropdown: its caption; a Button or Toggle: the first active Text on or
// below it. Nothing for an object without such a widget.
std::optional<std::string> WidgetText(const Object& object);
// The widget of highest DescribePriority on the object (controls before
// scroll views before graphics); nothing when the object has no widget.
const Widget* PrimaryWidget(const Object& object);
// The text of the first active, enabled Text on the object or below it.
std::optional<std::string> FirstTextBelow(const Object& object);

} // namespace engine
