#pragma once
// One size line of an order detail row: the size and the pieces ordered.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

struct CartItemSizeData;
namespace engine {
class Text;
}

class OrderSizeQuantity : public engine::Behaviour {
public:
    engine::Ref<engine::Text> OrderSizeText;
    engine::Ref<engine::Text> OrderTotalText;

    void SetData(const CartItemSizeData& data);
};
