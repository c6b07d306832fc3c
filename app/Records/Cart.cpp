/*
 * Finds, inserts and removes cart lines. Searches compare the shared pointers, so two separate
 * lines for the same article with equal pieces count as different. A position out of range throws
 * before the list is touched.
 */
#include "app/Records/Cart.h"

#include <algorithm>
#include <stdexcept>

int Cart::IndexOf(const Line& line) const {
    auto it = std::find(ItemDataList.begin(), ItemDataList.end(), line);
    return it == ItemDataList.end() ? -1 : static_cast<int>(it - ItemDataList.begin());
}

void Cart::Insert(std::size_t index, Line line) {
    // The size itself is allowed and appends: with 3 lines, index 3 is valid and 4 throws.
    if (index > ItemDataList.size()) throw std::out_of_range("Cart::Insert: index past the end");
    ItemDataList.insert(ItemDataList.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

bool Cart::Remove(const Line& line) {
    auto it = std::find(ItemDataList.begin(), ItemDataList.end(), line);
    if (it == ItemDataList.end()) return false;
    ItemDataList.erase(it);
    return true;
}

void Cart::RemoveAt(std::size_t index) {
    if (index >= ItemDataList.size()) throw std::out_of_range("Cart::RemoveAt: index past the end");
    ItemDataList.erase(ItemDataList.begin() + static_cast<std::ptrdiff_t>(index));
}
