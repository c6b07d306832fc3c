#pragma once
// A catalogue article: name, category, price, description, picture address
// and the stock per size. The shop maintains the catalogue; the app only
// reads it. Besides the stored fields the record carries what the screens
// need at run time: its picture once fetched, the tile that shows it in the
// shop panel, and the listener lists through which the tile reports taps.
// Creating that tile and fetching its picture (through the catalogue
// pictures of the run) is the record's own job; the members that touch the
// tile are defined with the tiles (app/Items/ShopItemDataTile.cpp).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"

namespace engine {
struct Texture;
struct NamedTemplate;
class Object;
} // namespace engine
class ShopItem;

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

struct ShopItemData : std::enable_shared_from_this<ShopItemData> {
    bool Favorite = false; // a hot offer: listed under "Hot Offer", not under its category
    std::string ItemId;
    std::string ItemName;
    std::string ItemCategory;
    std::string ItemIconUrl; // empty when the article has no picture
    std::string ItemDescription;
    int ItemPrice = 0; // one piece, whole rupiah
    SizeQuantityList SizeQuantity; // display order

    // --- run time, never stored ---
    using TileListeners = engine::ListenerList<engine::Ref<::ShopItem>, std::shared_ptr<ShopItemData>>;
    // Raised with (tile, this record) when the tile is tapped.
    TileListeners OnShopItemInteracted;
    // Raised with (tile, this record) when the tile's wishlist button is tapped.
    TileListeners OnWishlistButtonInteracted;
    // The fetched picture; empty until fetched.
    std::shared_ptr<engine::Texture> ItemIcon;
    // The tile that shows this record in the shop panel; empty until created.
    engine::Ref<::ShopItem> ShopItem;

    const std::string& Id() const { return ItemId; }
    // Width of ItemIcon divided by its height; 1 while there is no picture.
    float ImageRatio() const;

    // Shows or hides the record's tile (nothing without a tile).
    void Show(bool value);
    // Creates the tile from the shop-tile template under shopItemParent, fills
    // it, binds its buttons to the listener lists that have listeners now, and
    // starts fetching the picture: from the picture cache when the file store's
    // MD5 hash of the picture names a cached file, otherwise by download
    // (which fills the cache). Returns at once. onShopItemCreated runs once
    // the fetch has ended, with a picture or without one (a failed download);
    // it never runs for a record without picture address. When the file
    // store's metadata cannot be read the picture is downloaded without
    // caching. The record must be held by a shared_ptr.
    void CreateShopItem(const engine::NamedTemplate& shopItemTemplate, engine::Object& shopItemParent,
                        std::function<void()> onShopItemCreated);
    // Makes the tile show this record: price, name and id, and its buttons
    // bound to this record's listener lists that have listeners now. Used for
    // a new tile and for the tile a record takes over from the record that a
    // pushed change replaced.
    void TakeTile(::ShopItem* tile);
    // Starts fetching the picture into ItemIcon and the tile (CreateShopItem's last step).
    void FetchPicture(std::function<void()> onPictureFetched);
    void OnShopItemInteract();
    void OnWishlistButtonInteract();
    // Takes the fetched picture into the record and its tile.
    void OnPictureRetrieved(std::shared_ptr<engine::Texture> texture);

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
