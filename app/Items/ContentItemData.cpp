/*
 * Turns a configured record into a tile on screen and leads the tile's tap back to the record's
 * own listeners. The tile holds the record weakly, so a tap after the record is gone does nothing.
 */
#include "app/Items/ContentItemData.h"

#include "app/Items/ContentItem.h"
#include "engine/core/Object.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"

void ContentItemData::CreateItem(const engine::NamedTemplate& contentItemTemplate, engine::Object& contentItemParent) {
    auto* root = engine::Instantiate(contentItemTemplate, contentItemParent);
    auto* item = root ? root->GetComponent<ContentItem>() : nullptr;
    // ContentItem has to sit on the template's root object, since the children are not searched.
    if (!item) {
        engine::Debug::LogError("[ContentItemData] The template " + contentItemTemplate.Name + " does not make a content tile");
        if (root) engine::Destroy(root);
        return;
    }
    root->SetName(Title);
    _item = item;
    if (auto* title = item->TitleText.Get()) title->SetText(Title);
    // Without a sprite the template's own picture stays.
    if (auto* icon = item->IconImage.Get(); icon && Icon) {
        icon->SetSprite(Icon);
        icon->SetNativeSize();
    }
    item->OnContentInteracted.AddListener([self = weak_from_this()] {
        if (auto data = self.lock()) data->OnContentInteract();
    });
}

void ContentItemData::OnContentInteract() {
    engine::Debug::Log(Title + " Interacted");
    OnContentInteracted.Invoke();
}
