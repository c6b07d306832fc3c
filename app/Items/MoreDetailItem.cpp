/*
 * Builds a side-menu entry's button and keeps weak ties both ways: the click reaches the record
 * through a weak pointer, and the record reaches its widgets through references that may be empty.
 * SetCounter has an effect only after Create has found the counter's text.
 */
#include "app/Items/MoreDetailItem.h"

#include "engine/core/Object.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"

void MoreDetailItem::Create(const engine::NamedTemplate& buttonTemplate, engine::Object& parent) {
    auto* root = engine::Instantiate(buttonTemplate, parent);
    auto* button = root ? root->GetComponentInChildren<engine::Button>(true) : nullptr;
    if (!button) {
        engine::Debug::LogError("[MoreDetailItem] The template " + buttonTemplate.Name + " does not make a button");
        if (root) engine::Destroy(root);
        return;
    }
    root->SetName(ItemName);
    _button = button;
    // The list is read when the click comes, so listeners added later count too.
    button->OnClick.AddListener([self = weak_from_this()] {
        if (auto item = self.lock()) item->OnClickEvent.Invoke();
    });
    if (auto* label = button->GetObject()->GetComponentInChildren<engine::Text>(true)) label->SetText(ItemName);
    if (auto* counter = button->GetObject()->Find("Counter")) {
        if (counter->ChildCount() > 0) _counterText = counter->Child(0)->GetComponent<engine::Text>();
        counter->SetActive(IsCounter);
        // The template's own text decides the start: if it is empty, the badge stays hidden until
        // SetCounter brings a count.
        if (auto* text = _counterText.Get()) text->GetObject()->SetActive(!text->GetText().empty());
    }
}

void MoreDetailItem::SetCounter(const std::string& count) {
    // A count given to an entry without a counter is dropped, not kept for later.
    if (!IsCounter) return;
    if (auto* text = _counterText.Get()) {
        text->SetText(count);
        // No empty badge.
        text->GetObject()->SetActive(!count.empty());
    }
}
