#include "app/Records/ShopItemData.h"

#include "engine/assets/Texture.h"

float ShopItemData::ImageRatio() const {
    return ItemIcon ? ItemIcon->AspectRatio() : 1.0f;
}
