#pragma once
// Opens the item detail screen for a catalogue record (from a shop tile or a
// slideshow page). Without a registered detail screen the tap is logged and
// changes nothing.

#include <memory>

struct ShopItemData;

namespace ItemDetail {
void Show(const std::shared_ptr<ShopItemData>& data);
}
