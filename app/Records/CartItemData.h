#pragma once
// A cart line: one catalogue article and the pieces wanted per size, one
// entry per size of the article in the article's size order (zeros included).
// Order records hold the same lines.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ShopItemData;

// Pieces wanted in one size (0 allowed).
struct CartItemSizeData {
    std::string Size;
    int Total = 0;

    CartItemSizeData() = default;
    CartItemSizeData(std::string size, int total) : Size(std::move(size)), Total(total) {}

    template <class V>
    void Fields(V& v) {
        v("Size", Size);
        v("Total", Total);
    }
};

class CartItemData {
public:
    // Finds a catalogue article by id; nothing when it is not in the catalogue.
    using CatalogueLookup = std::function<std::shared_ptr<ShopItemData>(const std::string& itemId)>;
    // Where Data() looks articles up (the catalogue store sets it). Without
    // one, no article is found.
    static void SetCatalogueLookup(CatalogueLookup lookup);

    std::string ShopItemId;
    std::vector<CartItemSizeData> CartItemSizeList;

    CartItemData() = default;
    // A line for the article with the pieces entered per size (see Update).
    CartItemData(std::string shopItemId, std::span<const int> pieces);

    // Takes the pieces entered per size: pieces[i] belongs to the article's
    // i-th size (missing entries count as 0). Entries of that size get the
    // number; a size the line does not hold yet is appended. Without the
    // article nothing changes.
    void Update(std::span<const int> pieces);
    // Pieces wanted in exactly that size; 0 when the line does not hold it.
    int GetTotal(std::string_view size) const;
    // Pieces wanted over all sizes.
    int TotalPieces() const;

    // The catalogue article, looked up on first use and kept once found;
    // nothing while it is not in the catalogue (each call looks again).
    std::shared_ptr<ShopItemData> Data() const;
    // All pieces at the article's current price; 0 without the article.
    int TotalPrice() const;

    template <class V>
    void Fields(V& v) {
        v("ShopItemId", ShopItemId);
        v("CartItemSizeList", CartItemSizeList);
    }

private:
    mutable std::shared_ptr<ShopItemData> _data;
};

// Sum of the lines' TotalPrice; empty line slots count 0.
int TotalPriceOf(const std::vector<std::shared_ptr<CartItemData>>& lines);
