#pragma once
// One row of the cart screen: the article's picture, name and the line's
// price; its edit button opens the item detail on the line, its delete
// button takes the line out of the cart (the cart store's save refreshes
// the screen).

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
class RawImage;
} // namespace engine
class CartItemData;

class CartItem : public engine::Behaviour {
public:
    engine::Ref<engine::Text> CartItemNameText;
    engine::Ref<engine::Text> CartItemTotalPriceText;
    engine::Ref<engine::RawImage> CartItemRawImage; // with an aspect-ratio keeper

    const std::shared_ptr<CartItemData>& Data() const { return _data; }

    void SetItem(std::shared_ptr<CartItemData> data);
    void EditItem();
    void DeleteItem();

private:
    std::shared_ptr<CartItemData> _data;
};
