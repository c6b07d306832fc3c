/*
 * Picks the widget that speaks for an object, and finds the first readable text in a tree by
 * searching depth first, each object before its children.
 */
#include "engine/widgets/WidgetText.h"

#include "engine/core/Object.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Widget.h"

namespace engine {

const Widget* PrimaryWidget(const Object& object) {
    const Widget* best = nullptr;
    for (auto& component : object.Components()) {
        auto* widget = dynamic_cast<const Widget*>(component.get());
        // Strictly greater, so among equal priorities the earliest component stays.
        if (widget && (!best || widget->DescribePriority() > best->DescribePriority())) best = widget;
    }
    return best;
}

std::optional<std::string> WidgetText(const Object& object) {
    if (const Widget* widget = PrimaryWidget(object)) return widget->ReadableText();
    return std::nullopt;
}

namespace {
const Text* FirstText(const Object& object) {
    // An inactive object hides its whole subtree from the search, whereas a disabled Text is
    // passed over and the children are still searched.
    if (!object.ActiveSelf()) return nullptr;
    if (auto* text = object.GetComponent<Text>(); text && text->IsEnabled()) return text;
    for (auto& child : object.Children())
        if (auto* text = FirstText(*child)) return text;
    return nullptr;
}
} // namespace

std::optional<std::string> FirstTextBelow(const Object& object) {
    if (auto* text = FirstText(object)) return text->GetText();
    return std::nullopt;
}

} // namespace engine
