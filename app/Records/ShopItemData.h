#pragma once
// A catalogue article: name, category, price, description, picture address
// and the stock per size. The shop maintains the catalogue; the app only
// reads it. Besides the stored fields the record carries its picture once
// fetched.

#include <memory>
#include <string>
#include <vector>

namespace engine {
struct Texture;
}

// One size of an article and the pieces in stock in it; 0 or less is sold out.
struct SizeQuantity {
    std::string Size;
    int Quantity = 0;

    template <class V>
    void Fields(V& v) {
        v("Size", Size);
        v("Quantity", Quantity);
    }
};

// A field below shares the type's name, so the list type gets its own.
using SizeQuantityList = std::vector<SizeQuantity>;

struct ShopItemData {
    bool Favorite = false; // a hot offer: listed under "Hot Offer", not under its category
    std::string ItemId;
    std::string ItemName;
    std::string ItemCategory;
    std::string ItemIconUrl; // empty when the article has no picture
    std::string ItemDescription;
    int ItemPrice = 0; // one piece, whole rupiah
    SizeQuantityList SizeQuantity; // display order

    // The fetched picture; empty until fetched. Never stored.
    std::shared_ptr<engine::Texture> ItemIcon;

    const std::string& Id() const { return ItemId; }
    // Width of ItemIcon divided by its height; 1 while there is no picture.
    float ImageRatio() const;

    template <class V>
    void Fields(V& v) {
        v("Favorite", Favorite);
        v("ItemId", ItemId);
        v("ItemName", ItemName);
        v("ItemCategory", ItemCategory);
        v("ItemIconUrl", ItemIconUrl);
        v("ItemDescription", ItemDescription);
        v("ItemPrice", ItemPrice);
        v("SizeQuantity", SizeQuantity);
    }
};
