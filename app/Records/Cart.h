#pragma once
// A customer's cart: the lines in the order they were added. One cart per
// customer, stored whole at Cart/{CartId} after every change. The cart acts
// as a list of its lines.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Records/CartItemData.h"

class Cart {
public:
    using Line = std::shared_ptr<CartItemData>;

    std::string CartId; // from the cloud function "GenerateId"
    std::string UserId; // the owner's profile id
    double CreatedOn = 0; // as the cloud function returned it
    std::vector<Line> ItemDataList;

    const std::string& Id() const { return CartId; }
    // Sum of the lines' TotalPrice.
    int TotalPrice() const { return TotalPriceOf(ItemDataList); }

    // --- the cart as a list of its lines ---
    std::size_t Count() const { return ItemDataList.size(); }
    Line& operator[](std::size_t index) { return ItemDataList.at(index); }
    const Line& operator[](std::size_t index) const { return ItemDataList.at(index); }
    void Add(Line line) { ItemDataList.push_back(std::move(line)); }
    void Clear() { ItemDataList.clear(); }
    bool Contains(const Line& line) const { return IndexOf(line) >= 0; }
    // Position of that very line, or -1.
    int IndexOf(const Line& line) const;
    void Insert(std::size_t index, Line line);
    // Removes the first occurrence of that very line; false when it is not there.
    bool Remove(const Line& line);
    void RemoveAt(std::size_t index);
    auto begin() { return ItemDataList.begin(); }
    auto end() { return ItemDataList.end(); }
    auto begin() const { return ItemDataList.begin(); }
    auto end() const { return ItemDataList.end(); }

    template <class V>
    void Fields(V& v) {
        v("CartId", CartId);
        v("UserId", UserId);
        v("CreatedOn", CreatedOn);
        v("ItemDataList", ItemDataList);
    }
};
