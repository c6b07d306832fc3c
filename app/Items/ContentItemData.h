#pragma once
// One configured tile of a content screen: title, picture and what a tap does.

#include <memory>
#include <string>

#include "engine/assets/Texture.h"
#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"

class ContentItem;
namespace engine {
class Object;
struct NamedTemplate;
} // namespace engine

// Held by a shared_ptr (the screen's list), so its tile can reach it safely.
struct ContentItemData : std::enable_shared_from_this<ContentItemData> {
    std::string Title;
    engine::Sprite Icon;
    engine::ListenerList<> OnContentInteracted;

    // Creates the tile from the template under the parent, named after Title,
    // shows Title and Icon (at the picture's own size), and makes a tap run
    // OnContentInteract.
    void CreateItem(const engine::NamedTemplate& contentItemTemplate, engine::Object& contentItemParent);
    // Writes Title + " Interacted", then invokes OnContentInteracted.
    void OnContentInteract();

    ContentItem* Item() const { return _item.Get(); }

private:
    engine::Ref<ContentItem> _item;
};
