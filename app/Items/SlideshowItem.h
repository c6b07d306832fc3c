#pragma once
// One page of the home screen's slideshow: a featured item's picture, name
// and price. Its button opens the item.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

struct ShopItemData;
namespace engine {
class Image;
class Text;
} // namespace engine

class SlideshowItem : public engine::Behaviour {
public:
    engine::Ref<engine::Image> IconImage;
    engine::Ref<engine::Text> ItemPriceText;
    engine::Ref<engine::Text> ItemNameText;

    // Keeps the record and shows its picture (the placeholder while it has
    // none) with the picture's proportions, its name and its price.
    void SetData(std::shared_ptr<ShopItemData> data);
    // Opens the item detail for the kept record.
    void ShowShopDetail();

    const std::shared_ptr<ShopItemData>& Data() const { return _data; }

private:
    std::shared_ptr<ShopItemData> _data;
};
