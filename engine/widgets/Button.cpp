/*
 * Describes a button by the text found below its object, and drops presses while it is not
 * interactable or inactive.
 */
#include "engine/widgets/Button.h"

#include "engine/widgets/WidgetText.h"

namespace engine {

std::string Button::DescribeValue() const { return ReadableText().value_or(""); }

std::optional<std::string> Button::ReadableText() const { return FirstTextBelow(*GetObject()); }

void Button::Press() {
    if (!IsInteractable() || !IsActive()) return;
    OnClick.Invoke();
}

} // namespace engine
