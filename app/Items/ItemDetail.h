#pragma once
// Opens the item detail screen for a catalogue record (from a shop tile or a
// slideshow page). The screen registers itself under the action
// "ShopItemDetailPanel.Show" (argument: the item id); until a build has it,
// a tap on an item writes a debug line and changes nothing.

#include <memory>

struct ShopItemData;

namespace ItemDetail {
void Show(const std::shared_ptr<ShopItemData>& data);
}
