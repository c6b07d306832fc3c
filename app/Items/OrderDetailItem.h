#pragma once
// One item row of the order detail: the catalogue item's name, unit price
// and picture at the catalogue's current state, and one size line per size
// entry of the order line. An item that left the catalogue shows
// "Barang tidak ada", the missing-item picture and a price of 0.

#include <memory>

#include "engine/assets/Texture.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class CartItemData;
namespace engine {
class Image;
class Object;
class Text;
} // namespace engine

class OrderDetailItem : public engine::Behaviour {
public:
    engine::Ref<engine::Object> OrderSizeQuantityParent;
    engine::Ref<engine::Text> ItemNameText;
    engine::Ref<engine::Text> ItemPriceText;
    engine::Ref<engine::Image> ItemIconImage;
    // Shown for an item that is no longer in the catalogue (a setting).
    engine::Sprite MissingItemSprite;

    void SetData(std::shared_ptr<CartItemData> cartItemData);
    // All pieces of the line at the item's current price.
    int Total() const;
    const std::shared_ptr<CartItemData>& Data() const { return _data; }

private:
    std::shared_ptr<CartItemData> _data;
};
