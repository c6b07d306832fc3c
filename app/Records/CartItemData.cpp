/*
 * Keeps the pieces per size of a cart line in step with its catalogue article and works out the
 * price. Articles are found through one lookup function shared by all lines. Update and TotalPrice
 * both go through Data, so without an article the first changes nothing and the second gives 0.
 */
#include "app/Records/CartItemData.h"

#include <utility>

#include "app/Records/ShopItemData.h"

namespace {

CartItemData::CatalogueLookup& Lookup() {
    static CartItemData::CatalogueLookup lookup;
    return lookup;
}

} // namespace

void CartItemData::SetCatalogueLookup(CatalogueLookup lookup) {
    Lookup() = std::move(lookup);
}

CartItemData::CartItemData(std::string shopItemId, std::span<const int> pieces) : ShopItemId(std::move(shopItemId)) {
    // The lookup has to be set and know the article by now; otherwise the size list starts empty
    // and stays so until a later Update.
    Update(pieces);
}

void CartItemData::Update(std::span<const int> pieces) {
    auto item = Data();
    if (!item) return;
    for (std::size_t i = 0; i < item->SizeQuantity.size(); ++i) {
        // For sizes S, M and L with pieces {2, 1}, the entries become 2, 1 and 0; surplus pieces
        // are ignored.
        int value = i < pieces.size() ? pieces[i] : 0;
        const std::string& size = item->SizeQuantity[i].Size;
        bool found = false;
        for (auto& entry : CartItemSizeList) {
            if (entry.Size == size) {
                entry.Total = value;
                found = true;
            }
        }
        if (!found) CartItemSizeList.emplace_back(size, value);
    }
}

int CartItemData::GetTotal(std::string_view size) const {
    for (const auto& entry : CartItemSizeList)
        if (entry.Size == size) return entry.Total;
    return 0;
}

int CartItemData::TotalPieces() const {
    int total = 0;
    for (const auto& entry : CartItemSizeList) total += entry.Total;
    return total;
}

std::shared_ptr<ShopItemData> CartItemData::Data() const {
    if (!_data && Lookup()) _data = Lookup()(ShopItemId);
    return _data;
}

int CartItemData::TotalPrice() const {
    auto item = Data();
    return item ? TotalPieces() * item->ItemPrice : 0;
}

int TotalPriceOf(const std::vector<std::shared_ptr<CartItemData>>& lines) {
    int total = 0;
    for (const auto& line : lines)
        if (line) total += line->TotalPrice();
    return total;
}
