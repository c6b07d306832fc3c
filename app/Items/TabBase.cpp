/*
 * Switches one step between shown and hidden: the page is the component's own object, and the ring
 * in the header follows it if there is one.
 */
#include "app/Items/TabBase.h"

#include "engine/core/Object.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace {
void ShowMark(const engine::Ref<engine::Object>& mark, bool value) {
    if (auto* object = mark.Get()) object->SetActive(value);
}
} // namespace

void TabBase::SetColor(engine::Color color) {
    if (auto* hand = TabHand.Get()) hand->SetColor(color);
    if (auto* image = TabImage.Get()) image->SetColor(color);
    if (auto* label = TabLabel.Get()) {
        // Weighted brightness, with green counting most: pure green gives 0.7152 and takes
        // LabelOnLight, pure blue gives 0.0722 and takes LabelOnDark. Exactly 0.5 counts as light.
        const float brightness = 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b;
        label->SetColor(brightness < 0.5f ? LabelOnDark : LabelOnLight);
    }
    GetObject()->SetActive(false);
    ShowMark(TabCurrent, false);
}

void TabBase::Activate() {
    GetObject()->SetActive(true);
    ShowMark(TabCurrent, true);
}

void TabBase::Deactivate() {
    GetObject()->SetActive(false);
    ShowMark(TabCurrent, false);
}
