/*
 * Writes one size entry's size and piece count into its two texts, skipping a text that is not
 * set.
 */
#include "app/Items/OrderSizeQuantity.h"

#include <string>

#include "app/Records/CartItemData.h"
#include "engine/widgets/Text.h"

void OrderSizeQuantity::SetData(const CartItemSizeData& data) {
    if (auto* size = OrderSizeText.Get()) size->SetText(data.Size);
    if (auto* total = OrderTotalText.Get()) total->SetText(std::to_string(data.Total));
}
