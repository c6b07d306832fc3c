#pragma once
// One tile of the shop panel: the item's picture, name and price, and a
// wishlist button whose look says whether the item is on the current
// profile's wishlist. The tile's own button (on its root object) opens the
// item; the record that made the tile binds both buttons (ShopItemData).

#include <string>

#include "app/Utilities/SearchText.h"
#include "engine/assets/Texture.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Image;
class Text;
} // namespace engine

class ShopItem : public engine::Behaviour {
public:
    engine::Ref<engine::Image> IconImage;
    engine::Ref<engine::Text> TitleText;
    engine::Ref<engine::Button> WishlistButton;
    engine::Ref<engine::Text> PriceText;
    engine::Sprite WishlistedSprite;
    engine::Sprite NormalWishlistSprite;
    std::string ShopDataId; // ShopItemData::ItemId of the item shown
    // The item's name and description as a search reads them.
    search_text::SearchableText SearchText;

    // The wishlist look follows the current profile's wishlist.
    void Refresh();
    void ActivateWishlistButton();
    void DeactivateWishlistButton();
    // Switches between the two looks (for the template's button; the app never calls it).
    void ToggleWishlist();
    bool Wishlisted() const { return _wishlisted; }

    // The tile's own button, on its root object.
    engine::Button* TileButton() const;

    // A tile refreshes its wishlist look every time it becomes visible.
    void OnEnable() override { Refresh(); }

private:
    void ShowWishlistLook(const engine::Sprite& sprite);

    bool _wishlisted = false;
    engine::Ref<engine::Image> _wishlistImage; // the wishlist button's image
};
